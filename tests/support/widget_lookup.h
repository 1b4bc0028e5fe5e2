#pragma once

#include <QPushButton>
#include <QString>
#include <QToolButton>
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

// The first tool button below `root` whose tooltip is `tip`, or nullptr.
inline QToolButton *toolButtonWithTip(const QWidget *root, const QString &tip)
{
    const auto buttons = root->findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        if (button->toolTip() == tip)
            return button;
    }
    return nullptr;
}
