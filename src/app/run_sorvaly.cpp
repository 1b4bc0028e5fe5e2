#include "app/run_sorvaly.h"

#include "app/app_locale.h"
#include "app/sorvaly_app.h"
#include "core/network/api_client_factory.h"
#include "core/persistence/app_preferences.h"
#include "features/questions/formula_web_engine.h"
#include "ui/icons.h"
#include "wire/util/large_buffer_reuse.h"

#include <QApplication>
#include <QCommandLineParser>

AppTheme setUpApplication(QApplication &application)
{
    installAppLocale(application);
    registerMaterialIconFont();
    AppTheme theme = createAppTheme();
    applyAppTheme(application, theme);
    return theme;
}

int runSorvaly(int argc, char *argv[])
{
    keepLargeBuffersForReuse();
    prepareFormulaWebEngine();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvid"));
    QApplication::setApplicationName(QStringLiteral("Sorvaly"));
    QApplication::setApplicationVersion(QStringLiteral("0.0.1"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Sorvaly classroom client."));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption profile(
        QStringLiteral("profile"),
        QStringLiteral("Keep the preferences (client id, last room, consent) in <DIR> instead of the "
                       "per-user configuration directory, e.g. to run a teacher and a student side by side."),
        QStringLiteral("DIR"));
    options.addOption(profile);
    options.process(application);
    if (options.isSet(profile))
        AppPreferences::setStoreDirectory(options.value(profile));
    const AppTheme theme = setUpApplication(application);

    // Nothing touches the preferences or the server before the first frame:
    // the pages do that once they are shown.
    SorvalyApp window(theme, defaultApiClientFactory());
    window.show();
    return application.exec();
}
