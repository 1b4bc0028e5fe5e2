#include "app/app_locale.h"
#include "app/sorvaly_app.h"
#include "app/theme.h"
#include "core/network/api_client_factory.h"
#include "features/questions/formula_web_engine.h"
#include "ui/icons.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    prepareFormulaWebEngine();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvid"));
    QApplication::setApplicationName(QStringLiteral("Sorvaly"));
    QApplication::setApplicationVersion(QStringLiteral("0.0.1"));

    installAppLocale(application);
    registerMaterialIconFont();
    const AppTheme theme = createAppTheme();
    applyAppTheme(application, theme);

    // Nothing touches the preferences or the server before the first frame:
    // the pages do that once they are shown.
    SorvalyApp window(theme, defaultApiClientFactory());
    window.show();
    return application.exec();
}
