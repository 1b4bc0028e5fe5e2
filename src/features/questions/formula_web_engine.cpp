#include "features/questions/formula_web_engine.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QLatin1String kKatexPath("/katex/");

// Lets through the page a formula view sets (a data: URL) and KaTeX's packaged
// files; blocks everything else, so formula pages never reach the network.
class FormulaRequestGuard : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const bool page = url.scheme() == QLatin1String("data")
            && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        const bool katexFile = url.scheme() == QLatin1String("qrc") && url.path().startsWith(kKatexPath);
        info.block(!page && !katexFile);
    }
};

} // namespace

void prepareFormulaWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--renderer-process-limit"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --renderer-process-limit=1").trimmed());

#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

QWebEngineProfile *formulaWebProfile()
{
    static QWebEngineProfile *profile = [] {
        // A profile without a storage name is off the record: nothing on disk.
        auto *created = new QWebEngineProfile(QCoreApplication::instance());
        created->setUrlRequestInterceptor(new FormulaRequestGuard(created));
        return created;
    }();
    return profile;
}

QUrl formulaPageBaseUrl()
{
    return QUrl(QStringLiteral("qrc:") + kKatexPath);
}
