#include "formula_view/question_latex_view.h"

#include "formula_view/formula_web_engine.h"
#include "session/questions/formula_page.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

constexpr double kDefaultFontSize = 14;
// The formula's height in font sizes; fixed, the view does not follow the rendered formula.
constexpr double kHeightPerFontSize = 2.8;

} // namespace

QuestionLatexView::QuestionLatexView(const QString &latex, const QString &fallbackText, const QuestionTextStyle &style,
                                     Qt::Alignment textAlign, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_formula = latex.trimmed();
    if (!m_formula.isEmpty()) {
        m_fontSize = style.fontSize.value_or(kDefaultFontSize);
        m_color = style.color.value_or(createAppTheme().colors.onSurface);
        setFixedHeight(qRound(m_fontSize * kHeightPerFontSize));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return;
    }

    const QString text = fallbackText.trimmed();
    if (text.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(textAlign | Qt::AlignTop);
    if (style.fontSize) {
        QFont font = label->font();
        font.setPixelSize(qRound(style.fontSize.value()));
        label->setFont(font);
    }
    if (style.color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, style.color.value());
        label->setPalette(palette);
    }
    layout->addWidget(label);
}

void QuestionLatexView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_formula.isEmpty() && !m_formulaShown)
        showFormula();
}

void QuestionLatexView::showFormula()
{
    m_formulaShown = true;
    auto *view = new QWebEngineView(this);
    auto *page = new QWebEnginePage(formulaWebProfile(), view);
    page->setBackgroundColor(Qt::transparent);
    view->setPage(page);
    view->setHtml(formulaPageHtml(m_formula, m_color, m_fontSize), formulaPageBaseUrl());
    layout()->addWidget(view);
}
