#pragma once

#include "ui/in_window_dialog.h"

class QPropertyAnimation;

// A modal sheet rising from the bottom of a window: an in-window dialog in the
// theme's surface colour with rounded top corners. It is at most 640 pixels
// wide and centred, as tall as its content asks but at most 9/16 of the
// window (the content scrolls beyond that). reject() (Esc, a press on the
// scrim, a close button) hides it and emits finished(), after which it
// deletes itself.
class BottomSheet : public InWindowDialog
{
    Q_OBJECT

public:
    static constexpr int maxWidth = 640;
    static constexpr int riseMs = 250;

    // Takes content into a sheet over context's window; call present() to show it.
    BottomSheet(QWidget *content, QWidget *context);

    // Covers the window and slides the sheet up from the bottom edge.
    void present();

protected:
    QRect restingGeometry() const override;
    // A rise under way only takes the new end.
    void place() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPropertyAnimation *m_rise;
};
