#pragma once

#include <QDialog>

class QPropertyAnimation;

// A modal sheet rising from the bottom of a window: a frameless panel in the
// theme's surface colour with rounded top corners, over the scrim of a
// ModalBarrier. It is at most 640 pixels wide and centred, as tall as its
// content asks but at most 9/16 of the window (the content scrolls beyond
// that), and it follows the window's size and the content's size hint.
//
// It is a dialog living inside the window rather than a window of its own:
// reject() (Esc, a press on the scrim, a close button) hides it and emits
// finished(), after which it deletes itself. Tab cycles through its own
// controls and never reaches the page below.
class BottomSheet : public QDialog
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
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect restingGeometry() const;
    // Sizes the sheet for the window and its content; a rise under way only takes the new end.
    void place();

    QPropertyAnimation *m_rise;
};
