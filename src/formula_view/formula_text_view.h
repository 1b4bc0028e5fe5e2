#pragma once

#include "formula_view/question_text_style.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>

class FormulaTypesetter;
class TypesetFormula;
struct FormulaTextPart;

// A question text with formulas in its prose: $…$ typeset inline, on the
// prose's baseline, $$…$$ on a line of its own, centred and set off from the
// lines around it by half a line; the lines wrap with
// the width at the prose's break opportunities, a formula never broken. Prose
// reads as normalizeQuestionText gives it; so does a formula while it is being
// typeset, and for good when MathJax cannot typeset it. Formulas are asked for
// when the view is first shown.
//
// With a line limit the view is at most that many lines tall; when the text
// takes more, the last line shown ends with an ellipsis.
class FormulaTextView : public QWidget
{
    Q_OBJECT

public:
    FormulaTextView(const QString &text, const QuestionTextStyle &style = {}, QWidget *parent = nullptr,
                    FormulaTypesetter *typesetter = nullptr);
    ~FormulaTextView() override;

    void setMaxLines(int maxLines);

    // A typeset formula as laid out at the view's width: its source, whether it
    // is a display formula, its box and the y of the baseline it sits on.
    struct FormulaBox
    {
        QString source;
        bool display = false;
        QRectF rect;
        qreal baseline = 0;
    };
    QList<FormulaBox> formulaBoxes() const;
    // The text shown as text (prose, an ellipsis, formulas not typeset) at
    // the view's width, a line break between lines.
    QString displayedText() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Part;
    struct Layout;

    const Layout &layoutFor(qreal width) const;
    void formulaArrived();

    QFont m_font;
    QColor m_color;
    double m_fontSize = 0;
    FormulaTypesetter *m_typesetter;
    std::vector<Part> m_parts;
    int m_maxLines;
    bool m_requested = false;
    mutable std::unique_ptr<Layout> m_layout; // for the last width asked
};
