#include "formula_view/formula_text_view.h"

#include "formula/formula_text.h"
#include "formula/formula_typesetter.h"
#include "formula/typeset_formula.h"
#include "formula_view/application_formula_typesetter.h"
#include "session/questions/question_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The space between a display formula and the lines above and below it, in
// lines of prose: without it a tall formula such as a fraction touches them.
constexpr qreal kDisplayGapLines = 0.5;

// Prose as the question's display text, keeping one space where the raw text
// had white space at either end (normalizing alone trims it away).
QString proseText(const QString &raw)
{
    QString text = normalizeQuestionText(raw);
    if (text.isEmpty())
        return raw.isEmpty() || !raw.trimmed().isEmpty() ? QString() : QStringLiteral(" ");
    if (raw.front().isSpace())
        text.prepend(u' ');
    if (raw.back().isSpace())
        text.append(u' ');
    return text;
}

// The pieces of text between line break opportunities.
QStringList breakableRuns(const QString &text)
{
    QStringList runs;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        if (end > start)
            runs.append(text.mid(start, end - start));
        start = end;
    }
    if (start < text.size())
        runs.append(text.mid(start));
    return runs;
}

} // namespace

struct FormulaTextView::Part
{
    FormulaTextPart::Kind kind;
    QString text; // prose, or the formula's source
    QString fallback;
    std::shared_ptr<const TypesetFormula> formula; // once typeset
};

struct FormulaTextView::Layout
{
    // A run of prose at its pen position on the line's baseline.
    struct Text
    {
        QPointF position;
        QString text;
    };
    qreal width = -1;
    qreal height = 0;
    QList<Text> texts;
    QList<FormulaBox> boxes;
    QList<std::shared_ptr<const TypesetFormula>> formulas; // beside boxes
};

FormulaTextView::FormulaTextView(const QString &text, const QuestionTextStyle &style, QWidget *parent,
                                 FormulaTypesetter *typesetter)
    : QWidget(parent)
    , m_color(questionFormulaColor(style))
    , m_fontSize(questionFormulaSize(style))
    , m_typesetter(typesetter)
    , m_maxLines(std::numeric_limits<int>::max())
{
    for (const FormulaTextPart &part : splitFormulaText(text)) {
        if (part.kind == FormulaTextPart::Kind::Prose)
            m_parts.push_back(Part{part.kind, proseText(part.text), {}, nullptr});
        else
            m_parts.push_back(Part{part.kind, part.text.trimmed(), normalizeQuestionText(part.text), nullptr});
    }
    m_font = font();
    m_font.setPixelSize(qRound(m_fontSize));
    setFont(m_font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

FormulaTextView::~FormulaTextView() = default;

QList<FormulaTextView::FormulaBox> FormulaTextView::formulaBoxes() const
{
    return layoutFor(width()).boxes;
}

void FormulaTextView::setMaxLines(int maxLines)
{
    m_maxLines = qMax(1, maxLines);
    formulaArrived();
}

QString FormulaTextView::displayedText() const
{
    const Layout &layout = layoutFor(width());
    QString text;
    qreal baseline = layout.texts.isEmpty() ? 0 : layout.texts.first().position.y();
    for (const Layout::Text &run : layout.texts) {
        if (run.position.y() != baseline)
            text += u'\n';
        baseline = run.position.y();
        text += run.text;
    }
    return text;
}

bool FormulaTextView::hasHeightForWidth() const
{
    return true;
}

int FormulaTextView::heightForWidth(int width) const
{
    return int(std::ceil(layoutFor(width).height));
}

QSize FormulaTextView::sizeHint() const
{
    const int width = qMax(this->width(), 240);
    return QSize(width, heightForWidth(width));
}

QSize FormulaTextView::minimumSizeHint() const
{
    return QSize(0, heightForWidth(qMax(width(), 1)));
}

void FormulaTextView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_requested)
        return;
    m_requested = true;
    FormulaTypesetter *typesetter = m_typesetter ? m_typesetter : applicationFormulaTypesetter();
    for (std::size_t index = 0; index < m_parts.size(); ++index) {
        const Part &part = m_parts[index];
        if (part.kind == FormulaTextPart::Kind::Prose)
            continue;
        const bool display = part.kind == FormulaTextPart::Kind::DisplayFormula;
        typesetter->typeset(FormulaRequest{part.text, display, m_fontSize, m_color}, this,
                            [this, index](const FormulaTypesetter::Result &formula) {
                                if (!formula)
                                    return;
                                m_parts[index].formula = formula;
                                formulaArrived();
                            });
    }
}

void FormulaTextView::formulaArrived()
{
    m_layout.reset();
    updateGeometry();
    update();
}

void FormulaTextView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_font = font();
        m_font.setPixelSize(qRound(m_fontSize));
        formulaArrived();
    }
}

// Greedy line filling: prose runs and inline formulas go on the current line
// while they fit (a run's trailing space may overhang); a display formula, and
// the fallback text of one, stand on lines of their own, a typeset one centred
// with a gap to the lines around it. Beyond the line limit nothing is placed,
// and the last line kept gives way to an ellipsis.
const FormulaTextView::Layout &FormulaTextView::layoutFor(qreal width) const
{
    if (m_layout && m_layout->width == width)
        return *m_layout;
    auto layout = std::make_unique<Layout>();
    layout->width = width;
    const QFontMetricsF metrics(m_font);

    struct Placed
    {
        qreal x;
        std::optional<QString> text;
        std::shared_ptr<const TypesetFormula> formula;
        const Part *part;
    };
    struct Line
    {
        QList<Placed> items;
        qreal shift = 0;
        qreal baseline = 0;
    };
    auto rightEdge = [&](const Placed &placed) {
        return placed.x
            + (placed.text ? metrics.horizontalAdvance(placed.text->trimmed()) : placed.formula->size().width());
    };
    auto emitLine = [&](const Line &done) {
        for (const Placed &placed : done.items) {
            const qreal x = placed.x + done.shift;
            if (placed.text) {
                layout->texts.append({QPointF(x, done.baseline), *placed.text});
                continue;
            }
            const QRectF box(QPointF(x, done.baseline - placed.formula->ascent()), placed.formula->size());
            layout->boxes.append(
                {placed.part->text, placed.part->kind == FormulaTextPart::Kind::DisplayFormula, box, done.baseline});
            layout->formulas.append(placed.formula);
        }
    };
    // The last line shown when more follow: items leave from its end until
    // an ellipsis fits after them (a prose run shortened a character at a time).
    auto elide = [&](Line &last) {
        const QString ellipsis(QChar(0x2026));
        const qreal ellipsisWidth = metrics.horizontalAdvance(ellipsis);
        last.shift = 0;
        while (!last.items.isEmpty() && rightEdge(last.items.last()) + ellipsisWidth > width) {
            Placed &end = last.items.last();
            if (!end.text || end.text->trimmed().size() <= 1) {
                last.items.removeLast();
                continue;
            }
            end.text->chop(end.text->back().isLowSurrogate() ? 2 : 1);
        }
        const qreal x = last.items.isEmpty() ? 0 : rightEdge(last.items.last());
        last.items.append({x, ellipsis, nullptr, nullptr});
    };

    Line line;
    std::optional<Line> lastShown; // the line at the limit, held back until it is known whether more follow
    int lines = 0;
    qreal x = 0;
    qreal top = 0;
    qreal ascent = metrics.ascent();
    qreal descent = metrics.descent();
    const qreal displayGap = kDisplayGapLines * metrics.height();
    auto finishLine = [&](bool display) {
        if (line.items.isEmpty())
            return;
        const qreal gap = display ? displayGap : 0;
        if (lines > 0)
            top += gap;
        line.shift = display ? qMax<qreal>(0, (width - x) / 2) : 0;
        line.baseline = top + ascent;
        if (lines < m_maxLines) {
            layout->height = line.baseline + descent;
            if (lines == m_maxLines - 1)
                lastShown = line;
            else
                emitLine(line);
        }
        ++lines;
        top = line.baseline + descent + metrics.leading() + gap;
        line = Line();
        x = 0;
        ascent = metrics.ascent();
        descent = metrics.descent();
    };
    auto placeText = [&](const QString &text, const Part *part) {
        for (const QString &run : breakableRuns(text)) {
            const qreal inkWidth = metrics.horizontalAdvance(run.trimmed());
            if (!line.items.isEmpty() && x + inkWidth > width)
                finishLine(false);
            if (line.items.isEmpty() && run.trimmed().isEmpty())
                continue; // no space at the start of a line
            line.items.append({x, run, nullptr, part});
            x += metrics.horizontalAdvance(run);
        }
    };
    auto placeFormula = [&](const std::shared_ptr<const TypesetFormula> &formula, const Part *part) {
        if (!line.items.isEmpty() && x + formula->size().width() > width)
            finishLine(false);
        line.items.append({x, std::nullopt, formula, part});
        x += formula->size().width();
        ascent = qMax(ascent, formula->ascent());
        descent = qMax(descent, formula->descent());
    };

    for (const Part &part : m_parts) {
        if (lines > m_maxLines)
            break; // the lines shown are known to be too few
        switch (part.kind) {
        case FormulaTextPart::Kind::Prose:
            placeText(part.text, &part);
            break;
        case FormulaTextPart::Kind::InlineFormula:
            if (part.formula)
                placeFormula(part.formula, &part);
            else
                placeText(part.fallback, &part);
            break;
        case FormulaTextPart::Kind::DisplayFormula:
            finishLine(false);
            if (part.formula) {
                placeFormula(part.formula, &part);
                finishLine(true);
            } else {
                placeText(part.fallback, &part);
                finishLine(false);
            }
            break;
        }
    }
    finishLine(false);
    if (lastShown) {
        if (lines > m_maxLines)
            elide(*lastShown);
        emitLine(*lastShown);
    }
    m_layout = std::move(layout);
    return *m_layout;
}

void FormulaTextView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const Layout &layout = layoutFor(width());
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    for (const Layout::Text &text : layout.texts)
        painter.drawText(text.position, text.text);
    for (qsizetype i = 0; i < layout.boxes.size(); ++i)
        layout.formulas[i]->paint(&painter, layout.boxes[i].rect.topLeft());
}
