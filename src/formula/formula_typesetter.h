#pragma once

#include <QCache>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class FormulaDrawing;
class FormulaTypesetWorker;
class TypesetFormula;

// What to typeset: TeX source, display or inline mode, font size and colour.
struct FormulaRequest
{
    QString source;
    bool display = false;
    qreal fontPixelSize = 14;
    QColor color = Qt::black;

    friend bool operator==(const FormulaRequest &, const FormulaRequest &) = default;
};

size_t qHash(const FormulaRequest &request, size_t seed = 0);

// Typesets formulas with MathJax on a thread of its own, so that neither
// loading MathJax nor typesetting ever holds up the thread that asks. MathJax
// loads with the first request. Results are kept by request: asking again
// answers at once, and MathJax runs once for a source in one mode whatever its
// sizes and colours. The 64 most recently asked are kept, some pages of
// questions (a drawing holds its glyphs' outlines, some 50 KB; one typeset
// again takes a few milliseconds).
class FormulaTypesetter : public QObject
{
    Q_OBJECT

public:
    // The formula, or null when MathJax cannot typeset the source.
    using Result = std::shared_ptr<const TypesetFormula>;
    using Callback = std::function<void(const Result &)>;

    explicit FormulaTypesetter(QObject *parent = nullptr);
    ~FormulaTypesetter() override;

    // Calls done with the result on this object's thread: at once when the
    // request was answered before, else once MathJax is done; never after
    // receiver is destroyed.
    void typeset(const FormulaRequest &request, QObject *receiver, Callback done);

private:
    struct Source
    {
        QString tex;
        bool display = false;
        friend bool operator==(const Source &, const Source &) = default;
        friend size_t qHash(const Source &source, size_t seed) { return qHashMulti(seed, source.tex, source.display); }
    };
    struct Waiter
    {
        FormulaRequest request;
        QPointer<QObject> receiver;
        Callback done;
    };

    Result formulaFor(const FormulaRequest &request, const std::shared_ptr<const FormulaDrawing> &drawing);
    void deliver(const Source &source, const std::shared_ptr<const FormulaDrawing> &drawing);

    QThread m_thread;
    FormulaTypesetWorker *m_worker; // lives on m_thread, deleted there when it stops
    static constexpr qsizetype kKept = 64;
    QCache<Source, std::shared_ptr<const FormulaDrawing>> m_drawings{kKept}; // null: cannot be typeset
    QCache<FormulaRequest, Result> m_formulas{kKept};
    QHash<Source, QList<Waiter>> m_waiting;
};
