/*
 * Resolves a style's optional size and colour for formulas, each falling back to its default
 * independently of the other.
 */
#include "formula_view/question_text_style.h"

#include "ui/theme.h"

namespace {

constexpr double kDefaultFontSize = 14;

} // namespace

double questionFormulaSize(const QuestionTextStyle &style)
{
    return style.fontSize.value_or(kDefaultFontSize);
}

QColor questionFormulaColor(const QuestionTextStyle &style)
{
    return style.color.value_or(createAppTheme().colors.onSurface);
}
