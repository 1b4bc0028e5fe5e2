#pragma once

#include <QList>
#include <QWidget>

class QButtonGroup;
class QToolButton;

// One choice of a SegmentedSelector: its text and Material icon name.
struct Segment
{
    QString text;
    QString iconName;
};

// A row of joined segments of which exactly one is selected. The selected
// segment shows a check mark in place of its icon.
class SegmentedSelector : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedSelector(const QList<Segment> &segments, QWidget *parent = nullptr);

    int selectedIndex() const;
    // Selects a segment without emitting selectionChanged.
    void setSelectedIndex(int index);
    QToolButton *segmentButton(int index) const;

signals:
    // The user selected another segment.
    void selectionChanged(int index);

private:
    QButtonGroup *m_group;
};
