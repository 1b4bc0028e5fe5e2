#pragma once

#include <QColor>

#include <optional>

// Font size and colour of a question text; a part left unset takes the default
// (14 logical pixels, the theme's on-surface colour), so {} means no style.
struct QuestionTextStyle
{
    std::optional<double> fontSize; // logical pixels
    std::optional<QColor> color;
};

// The font size and colour a style gives formulas.
double questionFormulaSize(const QuestionTextStyle &style);
QColor questionFormulaColor(const QuestionTextStyle &style);
