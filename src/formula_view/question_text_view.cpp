/*
 * Picks the widget for a question text: a separate formula source wins unless splitting the text
 * finds both a formula and prose that is not blank.
 */
#include "formula_view/question_text_view.h"

#include "formula/formula_text.h"
#include "formula_view/formula_text_view.h"
#include "formula_view/question_latex_view.h"
#include "session/questions/question_text.h"

#include <algorithm>

namespace {

// Whether the text writes formulas of its own amid prose that a separate
// formula source would leave out ("当 $\Delta>0$ 时，…").
bool hasProseAroundFormulas(const QString &text)
{
    const QList<FormulaTextPart> parts = splitFormulaText(text);
    const auto isFormula = [](const FormulaTextPart &part) { return part.kind != FormulaTextPart::Kind::Prose; };
    // Prose that is blank once normalised does not count, so mere spaces around a lone formula do
    // not keep the separate source from being used.
    const auto isProse = [](const FormulaTextPart &part) {
        return part.kind == FormulaTextPart::Kind::Prose && !normalizeQuestionText(part.text).trimmed().isEmpty();
    };
    return std::any_of(parts.begin(), parts.end(), isFormula) && std::any_of(parts.begin(), parts.end(), isProse);
}

} // namespace

QWidget *questionTextView(const QString &text, const QString &latex, const QuestionTextStyle &style, QWidget *parent,
                          int maxLines)
{
    if (!latex.trimmed().isEmpty() && !hasProseAroundFormulas(text))
        return new QuestionLatexView(latex, normalizeQuestionText(text), style, Qt::AlignLeading, parent);
    auto *view = new FormulaTextView(text, style, parent);
    // The line limit reaches only this view; a QuestionLatexView returned above is not cut.
    view->setMaxLines(maxLines);
    return view;
}
