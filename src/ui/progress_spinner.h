#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QPainter;

// Draws one frame of the indeterminate progress ring into rect: an arc that
// turns and grows and shrinks as phase runs from 0 to 1.
void paintProgressRing(QPainter &painter, const QRectF &rect, const QColor &color, double phase, double strokeWidth);

// Repeats phases from 0 to 1, one cycle per 1.4 s, while running.
class ProgressPhase : public QVariantAnimation
{
    Q_OBJECT

public:
    explicit ProgressPhase(QObject *parent = nullptr);

    double phase() const { return currentValue().toDouble(); }

protected:
    void updateCurrentValue(const QVariant &) override {}
};

// A spinning progress ring in the primary colour; it turns only while shown.
class ProgressSpinner : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressSpinner(int diameter, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ProgressPhase *m_phase;
};
