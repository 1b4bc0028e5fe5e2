#pragma once

#include <QColor>
#include <QFrame>

class QHBoxLayout;

// A rounded container filled with one colour, holding a row of widgets.
class Pill : public QFrame
{
    Q_OBJECT

public:
    explicit Pill(const QColor &fill, double radius = 20, QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    QColor fill() const { return m_fill; }
    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    double m_radius;
    QHBoxLayout *m_row;
};
