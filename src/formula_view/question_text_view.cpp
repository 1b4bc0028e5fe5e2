#include "formula_view/question_text_view.h"

#include "formula_view/formula_text_view.h"
#include "formula_view/question_latex_view.h"
#include "session/questions/question_text.h"

QWidget *questionTextView(const QString &text, const QString &latex, const QuestionTextStyle &style, QWidget *parent,
                          int maxLines)
{
    if (!latex.trimmed().isEmpty())
        return new QuestionLatexView(latex, normalizeQuestionText(text), style, Qt::AlignLeading, parent);
    auto *view = new FormulaTextView(text, style, parent);
    view->setMaxLines(maxLines);
    return view;
}
