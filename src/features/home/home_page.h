#pragma once

#include <QWidget>

class Navigator;

// The start screen at "/". For now only its top bar with the links to the
// privacy policy and the whiteboard demo, and the heading.
class HomePage : public QWidget
{
    Q_OBJECT

public:
    explicit HomePage(Navigator &navigator, QWidget *parent = nullptr);
};
