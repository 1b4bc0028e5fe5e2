#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

// Font size and colour of a question text; a part left unset takes the default
// (14 logical pixels, the theme's on-surface colour), so {} means no style.
struct QuestionTextStyle
{
    std::optional<double> fontSize; // logical pixels
    std::optional<QColor> color;
};

// A question's formula typeset by KaTeX in an embedded web view, or its plain
// fallback text when there is no formula.
//
// With a formula (latex not blank), the view is as wide as its parent offers and
// fontSize × 2.8 pixels high, whatever the formula's rendered size; the page is
// transparent and loads only the packaged KaTeX files. The web view is made
// when the view is first shown, so the web engine starts with the first formula
// on screen, not with a question built while hidden. Without a formula, the
// trimmed fallback text is shown as plain text in the style and alignment
// given, and an empty fallback shows nothing (zero size).
class QuestionLatexView : public QWidget
{
    Q_OBJECT

public:
    QuestionLatexView(const QString &latex, const QString &fallbackText, const QuestionTextStyle &style = {},
                      Qt::Alignment textAlign = Qt::AlignLeading, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFormula();

    QString m_formula; // trimmed; empty when the fallback text is shown
    double m_fontSize = 0;
    QColor m_color;
    bool m_formulaShown = false;
};
