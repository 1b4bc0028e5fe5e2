#pragma once

#include <QScrollArea>

// A vertical scroll area that asks its layout for the height its content takes
// at the area's width (the content's height for width, else its size hint),
// so a layout gives it no more room than the content needs, and content given
// less room scrolls. It asks again when the content's layout changes (an
// image arrives) and when its own width changes (text rewraps).
class FittedScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    // Takes the content.
    explicit FittedScrollArea(QWidget *content, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
