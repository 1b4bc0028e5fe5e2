#include "app/run_sorvaly.h"

#include "app/app_locale.h"
#include "app/launch_options.h"
#include "app/sorvaly_app.h"
#include "core/network/api_client_factory.h"
#include "core/persistence/app_preferences.h"
#include "ui/icons.h"
#include "wire/util/large_buffer_reuse.h"

#include <QApplication>
#include <QIcon>

namespace {

// The program's icon in the sizes it is installed in, for its windows.
QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/sorvaly.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

AppTheme setUpApplication(QApplication &application)
{
    installAppLocale(application);
    QApplication::setWindowIcon(programIcon());
    registerMaterialIconFont();
    AppTheme theme = createAppTheme();
    applyAppTheme(application, theme);
    return theme;
}

int runSorvaly(int argc, char *argv[])
{
    keepLargeBuffersForReuse();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvid"));
    QApplication::setApplicationName(QStringLiteral("Sorvaly"));
    QApplication::setApplicationVersion(QStringLiteral("0.0.1"));

    // The locale first: the command line's help and errors come in Chinese.
    const AppTheme theme = setUpApplication(application);
    LaunchCommandLine commandLine;
    const LaunchOptions launch = commandLine.process(QApplication::arguments());
    if (launch.profileDirectory)
        AppPreferences::setStoreDirectory(*launch.profileDirectory);

    // Nothing touches the preferences or the server before the first frame:
    // the pages do that once they are shown.
    SorvalyApp window(theme, defaultApiClientFactory(), launch.joinLink);
    window.show();
    return application.exec();
}
