#pragma once

#include <QAbstractButton>

// A Material switch that only shows a value: a tap, Space, Enter or Return
// emits toggleRequested with the opposite value and leaves the switch as it
// is, so that its owner decides when the value really changes (setChecked).
// Its tap target is the switch itself (52 × 32), without extra padding.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

signals:
    void toggleRequested(bool value);

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
