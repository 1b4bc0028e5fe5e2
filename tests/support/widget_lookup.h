#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

// The first push button below `root` whose text is `text`, or nullptr. For
// widget tests only (header-only: the support library links no widgets).
inline QPushButton *buttonWithText(const QWidget *root, const QString &text)
{
    const auto buttons = root->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}
