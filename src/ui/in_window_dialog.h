#pragma once

#include <QDialog>

// A dialog drawn inside its window rather than as a window of its own: a
// frameless panel over the scrim of a ModalBarrier, placed by the subclass
// and kept in place as the window or the content changes size.
//
// Tab cycles through its own controls and never reaches the page below; Esc
// and a press on the scrim reject it; Enter presses its default button. It
// goes away with the widget it was opened from.
class InWindowDialog : public QDialog
{
    Q_OBJECT

protected:
    // A child of context's window.
    explicit InWindowDialog(QWidget *context);

    // Where the dialog rests in its window (parentWidget()->rect()).
    virtual QRect restingGeometry() const = 0;
    // Moves the dialog to its resting place; a subclass may animate towards it.
    virtual void place();
    // From now on the dialog hides while its context is hidden by the program
    // (the router hides a page that another page covers) and comes back with it.
    void followContextVisibility();

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_context;
    bool m_followsContext = false;
    bool m_waitingForContext = false;
};

// A dialog centred in its window, as wide as it asks up to the window's width
// less a margin, with rounded corners in the theme's surface colour.
class CentredDialog : public InWindowDialog
{
    Q_OBJECT

public:
    static constexpr int windowMargin = 16;

protected:
    // width: the width it takes in a window wide enough.
    CentredDialog(int width, QWidget *context);

    QRect restingGeometry() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_width;
};
