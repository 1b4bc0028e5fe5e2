#pragma once

#include "formula_view/formula_text_view.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

// The texts shown below root: each visible label's text, and each visible
// question text view's text as shown (its typeset formulas left out).
inline QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root->window()))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts.append(label->text());
        else if (const auto *view = qobject_cast<const FormulaTextView *>(widget))
            texts.append(view->displayedText());
    }
    return texts;
}
