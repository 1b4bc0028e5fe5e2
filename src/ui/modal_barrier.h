#pragma once

#include <QWidget>

class QDialog;

// Covers a window with the theme's scrim while a dialog stands over it: the
// page below takes no input, and a press on the scrim (a click outside the
// dialog) or Esc rejects the dialog. It hides and shows with the dialog and
// goes away with it. The dialog is either inside the window, right above the
// scrim, or a window of its own (Qt's file dialog) that stays non-modal,
// since a window-modal dialog would keep every press on the covered window
// from reaching the scrim.
class ModalBarrier : public QWidget
{
    Q_OBJECT

public:
    // Covers dialog's parent window; the dialog must have a parent.
    static ModalBarrier *cover(QDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ModalBarrier(QDialog *dialog, QWidget *window);

    QDialog *m_dialog;
};
