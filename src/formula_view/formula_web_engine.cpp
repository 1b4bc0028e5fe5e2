#include "formula_view/formula_web_engine.h"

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

// Adds "name=value" to Chromium's switches unless they already set that switch.
void addChromiumSwitch(QByteArray &switches, const QByteArray &name, const QByteArray &value)
{
    if (!switches.contains(name))
        switches = (switches + ' ' + name + '=' + value).trimmed();
}

} // namespace

void prepareFormulaWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // Every web view would otherwise get a renderer process of its own (about
    // 90 MB each). V8 sized for memory keeps the shared renderer from growing as
    // formula pages come and go.
    QByteArray switches = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    addChromiumSwitch(switches, "--renderer-process-limit", "1");
    addChromiumSwitch(switches, "--js-flags", "--optimize-for-size");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", switches);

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
