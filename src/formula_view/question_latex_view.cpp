/*
 * Shows a plain text label first and later swaps it for a typeset formula painted straight onto
 * the widget. The constructor builds only the label; the first show event requests the formula,
 * and the typesetter's callback passes a result to showFormula, which stores it, hides the label
 * and fixes the height. From then on the size hints and painting read m_typeset, and as long as it
 * is null the label stands.
 */
#include "formula_view/question_latex_view.h"

#include "formula/formula_typesetter.h"
#include "formula/typeset_formula.h"
#include "formula_view/application_formula_typesetter.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rounds up so that a fractional formula size does not lose its last pixel row or column: 40.2 by
// 17.5 becomes 41 by 18.
QSize ceilSize(const QSizeF &size)
{
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

} // namespace

QuestionLatexView::QuestionLatexView(const QString &latex, const QString &fallbackText, const QuestionTextStyle &style,
                                     Qt::Alignment textAlign, QWidget *parent, FormulaTypesetter *typesetter)
    : QWidget(parent)
    , m_formula(latex.trimmed())
    , m_fontSize(questionFormulaSize(style))
    , m_color(questionFormulaColor(style))
    , m_alignment(textAlign)
    , m_typesetter(typesetter)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const QString text = fallbackText.trimmed();
    if (text.isEmpty()) {
        // A view still waiting for its formula must not be fixed here: showFormula resets only the
        // height, so a fixed width of 0 would stay.
        if (m_formula.isEmpty())
            setFixedSize(0, 0);
        return;
    }
    m_fallback = new QLabel(text, this);
    m_fallback->setTextFormat(Qt::PlainText);
    m_fallback->setWordWrap(true);
    m_fallback->setAlignment(textAlign | Qt::AlignTop);
    if (style.fontSize) {
        QFont font = m_fallback->font();
        font.setPixelSize(qRound(style.fontSize.value()));
        m_fallback->setFont(font);
    }
    if (style.color) {
        QPalette palette = m_fallback->palette();
        palette.setColor(QPalette::WindowText, style.color.value());
        m_fallback->setPalette(palette);
    }
    layout->addWidget(m_fallback);
}

QuestionLatexView::~QuestionLatexView() = default;

QSize QuestionLatexView::sizeHint() const
{
    if (m_typeset)
        return ceilSize(m_typeset->size());
    return QWidget::sizeHint();
}

QSize QuestionLatexView::minimumSizeHint() const
{
    // The width may shrink to 0, so a long formula does not force its layout wider; the height is
    // kept in full.
    if (m_typeset)
        return QSize(0, ceilSize(m_typeset->size()).height());
    return QWidget::minimumSizeHint();
}

void QuestionLatexView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_formula.isEmpty() || m_requested)
        return;
    // Set before the request, so hiding and showing the view again does not ask twice, even when
    // typesetting failed.
    m_requested = true;
    FormulaTypesetter *typesetter = m_typesetter ? m_typesetter : applicationFormulaTypesetter();
    typesetter->typeset(FormulaRequest{m_formula, false, m_fontSize, m_color}, this,
                        [this](const FormulaTypesetter::Result &formula) {
                            if (formula)
                                showFormula(formula);
                        });
}

void QuestionLatexView::showFormula(std::shared_ptr<const TypesetFormula> formula)
{
    m_typeset = std::move(formula);
    if (m_fallback)
        m_fallback->hide();
    setFixedHeight(ceilSize(m_typeset->size()).height());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void QuestionLatexView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_typeset)
        return;
    QPainter painter(this);
    // The layout direction mirrors a leading alignment in right-to-left layouts. A formula 41
    // wide, aligned right in a view 200 wide, starts at x = 159.
    const QRect box = QStyle::alignedRect(layoutDirection(), m_alignment | Qt::AlignTop, ceilSize(m_typeset->size()),
                                          rect());
    m_typeset->paint(&painter, box.topLeft());
}
