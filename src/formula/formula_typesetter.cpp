#include "formula/formula_typesetter.h"

#include "formula/formula_drawing.h"
#include "formula/mathjax_engine.h"
#include "formula/mathjax_glyph_outlines.h"
#include "formula/typeset_formula.h"

#include <QTimer>

#include <chrono>
#include <optional>

namespace {

// How long the typesetter waits after its last formula before it gives memory back.
constexpr auto kReleaseAfter = std::chrono::milliseconds(500);

} // namespace

// The typesetter's side on its thread: MathJax, made with the first formula.
// Once no formula has come for a moment, the script's garbage is collected and
// the allocator's free memory handed back (typesetting comes in bursts, a page
// at a time).
class FormulaTypesetWorker : public QObject
{
public:
    std::shared_ptr<const FormulaDrawing> typeset(const QString &source, bool display)
    {
        if (!m_engine) {
            m_engine.emplace();
            m_release.setSingleShot(true);
            m_release.setInterval(kReleaseAfter);
            connect(&m_release, &QTimer::timeout, this, [this] { m_engine->releaseMemory(); });
        }
        const std::optional<QString> svg = m_engine->typeset(source, display);
        m_release.start();
        return svg ? FormulaDrawing::fromSvg(*svg, m_glyphs) : nullptr;
    }

private:
    std::optional<MathJaxEngine> m_engine;
    MathJaxGlyphOutlines m_glyphs;
    QTimer m_release{this}; // a child, so that it moves to the thread with the worker
};

size_t qHash(const FormulaRequest &request, size_t seed)
{
    return qHashMulti(seed, request.source, request.display, request.fontPixelSize, request.color.rgba());
}

FormulaTypesetter::FormulaTypesetter(QObject *parent)
    : QObject(parent)
    , m_worker(new FormulaTypesetWorker)
{
    m_thread.setObjectName(QStringLiteral("formula typesetter"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

FormulaTypesetter::~FormulaTypesetter()
{
    m_thread.quit();
    m_thread.wait();
}

void FormulaTypesetter::typeset(const FormulaRequest &request, QObject *receiver, Callback done)
{
    if (const Result *formula = m_formulas.object(request)) {
        done(*formula);
        return;
    }
    const Source source{request.source, request.display};
    if (const auto *drawing = m_drawings.object(source)) {
        done(formulaFor(request, *drawing));
        return;
    }
    QList<Waiter> &waiters = m_waiting[source];
    waiters.append(Waiter{request, receiver, std::move(done)});
    if (waiters.size() > 1)
        return;
    FormulaTypesetWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [this, worker, source] {
            auto drawing = worker->typeset(source.tex, source.display);
            QMetaObject::invokeMethod(
                this, [this, source, drawing] { deliver(source, drawing); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

FormulaTypesetter::Result FormulaTypesetter::formulaFor(const FormulaRequest &request,
                                                        const std::shared_ptr<const FormulaDrawing> &drawing)
{
    Result formula = drawing ? std::make_shared<TypesetFormula>(drawing, request.fontPixelSize, request.color)
                             : nullptr;
    m_formulas.insert(request, new Result(formula));
    return formula;
}

void FormulaTypesetter::deliver(const Source &source, const std::shared_ptr<const FormulaDrawing> &drawing)
{
    m_drawings.insert(source, new std::shared_ptr<const FormulaDrawing>(drawing));
    const QList<Waiter> waiters = m_waiting.take(source);
    for (const Waiter &waiter : waiters) {
        const Result formula = formulaFor(waiter.request, drawing);
        if (waiter.receiver)
            waiter.done(formula);
    }
}
