#pragma once

#include "formula_view/question_text_style.h"

#include <QString>
#include <QWidget>

#include <memory>

class FormulaTypesetter;
class QLabel;
class TypesetFormula;

// A question's formula typeset by MathJax, or its plain fallback text.
//
// The trimmed fallback text shows as plain text in the style and alignment
// given until the formula is typeset, and for good when there is no formula
// (latex blank) or MathJax cannot typeset it; an empty fallback shows nothing
// (zero size). The formula is asked for when the view is first shown, so
// MathJax loads with the first formula on screen, not with a question built
// while hidden. Typeset, the formula takes the fallback's place: inline, in the
// style's size and colour, as high as it is, placed at the alignment's side.
class QuestionLatexView : public QWidget
{
    Q_OBJECT

public:
    QuestionLatexView(const QString &latex, const QString &fallbackText, const QuestionTextStyle &style = {},
                      Qt::Alignment textAlign = Qt::AlignLeading, QWidget *parent = nullptr,
                      FormulaTypesetter *typesetter = nullptr);
    ~QuestionLatexView() override;

    // The formula once it shows; null while (or when) the fallback does.
    const TypesetFormula *formula() const { return m_typeset.get(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showFormula(std::shared_ptr<const TypesetFormula> formula);

    QString m_formula; // trimmed; empty when only the fallback text shows
    double m_fontSize = 0;
    QColor m_color;
    Qt::Alignment m_alignment;
    FormulaTypesetter *m_typesetter;
    QLabel *m_fallback = nullptr;
    bool m_requested = false;
    std::shared_ptr<const TypesetFormula> m_typeset;
};
