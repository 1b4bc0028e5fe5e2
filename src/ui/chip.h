#pragma once

#include <QPushButton>

// A Material chip: a small rounded button with a label, optionally selectable
// (then it shows as selected while checked). A compact chip is a smaller label
// that only shows information. The application style sheet matches its
// "variant" = "chip" and "compact" properties.
class Chip : public QPushButton
{
    Q_OBJECT

public:
    explicit Chip(const QString &text, QWidget *parent = nullptr);

    void setCompact(bool compact);
};
