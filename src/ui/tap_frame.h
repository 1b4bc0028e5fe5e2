#pragma once

#include <QFrame>

// A frame that reacts to taps over its whole area, like a button without a
// button's look: a left click released inside it, or Enter, Return or Space
// while it has the keyboard focus, emits activated(). It takes focus by Tab
// and by click.
class TapFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TapFrame(QWidget *parent = nullptr);

signals:
    void activated();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_pressed = false;
};
