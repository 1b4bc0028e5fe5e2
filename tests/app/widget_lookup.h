#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

// Finds the label or button below root that shows exactly text, or nullptr.
template<typename Widget>
Widget *findByText(const QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    const auto candidates = root->findChildren<Widget *>();
    for (Widget *candidate : candidates) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}
