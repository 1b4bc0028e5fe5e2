#include "formula/mathjax_engine.h"

#include "formula/mathjax_text_measurer.h"

#include <QJSEngine>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QString kModulePath = QStringLiteral(":/mathjax/typesetter.mjs");
// Far longer than any question's formula. Qt's engine crashes on sources some
// ten times longer (50,000 characters of a flat sum), so longer ones are refused
// before they reach it.
constexpr qsizetype kMaxSourceLength = 4096;

// Qt's engine compiles a function to machine code once it has run a few times.
// For MathJax that costs about 1 MB of code and buys no speed (typesetting is
// as fast interpreted), so the engine interprets, unless whoever starts the
// program chose otherwise. The setting is read when the process makes its
// first engine, and the program makes no other: this is the one.
std::unique_ptr<QJSEngine> makeInterpretingEngine()
{
    if (!qEnvironmentVariableIsSet("QV4_FORCE_INTERPRETER") && !qEnvironmentVariableIsSet("QV4_JIT_CALL_THRESHOLD"))
        qputenv("QV4_FORCE_INTERPRETER", "1");
    return std::make_unique<QJSEngine>();
}

} // namespace

MathJaxEngine::MathJaxEngine()
    : m_engine(makeInterpretingEngine())
    , m_measurer(std::make_unique<MathJaxTextMeasurer>())
{
    // The compiled form of the module, registered for the engine to find by
    // its resource path (qmlcachegen's loader, in this static library).
    Q_INIT_RESOURCE(qmlcache_sorvaly_mathjax);
    const QJSValue module = m_engine->importModule(kModulePath);
    if (!module.isError()) {
        QJSEngine::setObjectOwnership(m_measurer.get(), QJSEngine::CppOwnership);
        module.property(QStringLiteral("configure")).call({m_engine->newQObject(m_measurer.get())});
        m_typeset = module.property(QStringLiteral("typeset"));
    }
    m_engine->collectGarbage();
    // Loading leaves about 30 MB freed but held by the C allocator.
    releaseMemory();
}

MathJaxEngine::~MathJaxEngine() = default;

bool MathJaxEngine::isLoaded() const
{
    return m_typeset.isCallable();
}

void MathJaxEngine::releaseMemory()
{
    m_engine->collectGarbage();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

std::optional<QString> MathJaxEngine::typeset(const QString &source, bool display)
{
    if (!isLoaded() || source.size() > kMaxSourceLength)
        return std::nullopt;
    const QJSValue result = m_typeset.call({QJSValue(source), QJSValue(display)});
    if (result.isError() || !result.isString())
        return std::nullopt;
    return result.toString();
}
