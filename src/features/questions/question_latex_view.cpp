/*
 * Shows a formula in a web view, or a plain text label when there is no formula. The constructor
 * picks one of three results: the web page, the label, or a widget of zero size when both texts
 * are blank. Nothing is updated later, so other content needs a new view.
 */
#include "features/questions/question_latex_view.h"

#include "app/theme.h"
#include "features/questions/formula_web_engine.h"
#include "session/questions/formula_page.h"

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

    const QString formula = latex.trimmed();
    if (!formula.isEmpty()) {
        const double size = style.fontSize.value_or(kDefaultFontSize);
        auto *view = new QWebEngineView(this);
        // The page is a child of the view and goes with it; the profile comes from outside and
        // must outlive the page.
        auto *page = new QWebEnginePage(formulaWebProfile(), view);
        page->setBackgroundColor(Qt::transparent);
        view->setPage(page);
        // At the default size this is 14 × 2.8 = 39.2, rounded to 39 pixels; at size 20 it is 56.
        view->setFixedHeight(qRound(size * kHeightPerFontSize));
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        view->setHtml(formulaPageHtml(formula, style.color.value_or(createAppTheme().colors.onSurface), size),
                      formulaPageBaseUrl());
        layout->addWidget(view);
        return;
    }

    const QString text = fallbackText.trimmed();
    if (text.isEmpty()) {
        // A fixed size of zero keeps an empty view from taking room in the surrounding layout.
        setFixedSize(0, 0);
        return;
    }
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(textAlign | Qt::AlignTop);
    // Size and colour are set only when the style has them; otherwise the label keeps its
    // inherited font and palette, and kDefaultFontSize plays no part.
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
