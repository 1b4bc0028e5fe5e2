#pragma once

#include "session/classroom/room_member_list.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class Chip;
class MembersSlice;
class QHBoxLayout;
class QScrollArea;

// The chips under the teacher's top bar that switch the main board between
// the shared board and one student: "共享", then one chip per student in the
// member list's order, a small dot before the name once the student has a
// score. The chip of what the board shows is highlighted; tapping a chip calls
// its action whether it was highlighted or not. The row scrolls sideways when
// the chips do not fit. Nothing is shown below protocol level 2.
//
// It follows the room's members: the chips are made again only when the
// students change, the highlight moves in place.
class TeacherFocusTabs : public QWidget
{
    Q_OBJECT

public:
    TeacherFocusTabs(const MembersSlice &members, std::function<void()> onShared,
                     std::function<void(const QString &studentClientId)> onStudent, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();
    void fitHeight();
    void rebuildStudentChips();
    // Highlights the chip of what the board shows.
    void showSelection();

    const MembersSlice &m_members;
    std::function<void()> m_onShared;
    std::function<void(const QString &)> m_onStudent;
    QScrollArea *m_scroll;
    QHBoxLayout *m_chips;
    Chip *m_sharedChip = nullptr;
    QList<RoomMemberInfo> m_students; // those the student chips stand for
    QList<Chip *> m_studentChips;
};
