#pragma once

#include "formula_view/question_text_style.h"

#include <QString>

#include <limits>

class QWidget;

// The view of a question's stem or of one of its options, the one way every
// page shows them: a FormulaTextView of the text, its $…$ and $$…$$ parts
// typeset, cut to maxLines lines with an ellipsis; but with a formula source
// of its own (latex not blank), a QuestionLatexView of that formula, the
// text's normalised plain form as its fallback, unless the text writes its own
// formulas amid prose, which that would leave out.
QWidget *questionTextView(const QString &text, const QString &latex, const QuestionTextStyle &style, QWidget *parent,
                          int maxLines = std::numeric_limits<int>::max());
