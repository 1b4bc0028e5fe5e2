#pragma once

#include <QColor>
#include <QWidget>

// Stands where a board cannot be shown: on a lightly tinted background, an
// upgrade icon above the title and the message explaining why, centred.
class WhiteboardUpgradePlaceholder : public QWidget
{
    Q_OBJECT

public:
    WhiteboardUpgradePlaceholder(const QString &title, const QString &message, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
};
