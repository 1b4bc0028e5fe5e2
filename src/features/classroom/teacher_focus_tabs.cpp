/*
 * Offers one chip for the shared board and one per student, and mirrors the member slice in them.
 * A click only runs the owner's callback; the highlight is read back from the slice, at once and
 * again when it signals a change. showState is the entry for those changes: it remakes the student
 * chips if the list differs, then sets the highlight and the height.
 */
#include "features/classroom/teacher_focus_tabs.h"

#include "session/classroom/classroom_members.h"
#include "ui/chip.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int dotSize = 8;

// The small filled dot of a student who has a score.
QIcon scoreDot()
{
    // 16 device pixels at a ratio of 2 make 8 logical ones, so the dot stays sharp on dense
    // screens and is drawn below in logical units. The fill is needed because a new pixmap has
    // undefined content.
    QPixmap dot(2 * dotSize, 2 * dotSize);
    dot.setDevicePixelRatio(2);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(createAppTheme().colors.primary);
    painter.drawEllipse(QRectF(0, 0, dotSize, dotSize));
    return QIcon(dot);
}

// A selectable chip without a check mark that always calls its action.
Chip *tabChip(const QString &text, QWidget *parent)
{
    auto *chip = new Chip(text, parent);
    chip->setObjectName(QStringLiteral("focusTab"));
    chip->setCheckable(true);
    return chip;
}

} // namespace

TeacherFocusTabs::TeacherFocusTabs(const MembersSlice &members, std::function<void()> onShared,
                                   std::function<void(const QString &)> onStudent, QWidget *parent)
    : QWidget(parent)
    , m_members(members)
    , m_onShared(std::move(onShared))
    , m_onStudent(std::move(onStudent))
    , m_scroll(new QScrollArea(this))
    , m_chips(new QHBoxLayout)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setAccessibleName(QStringLiteral("巡视对象"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QWidget(m_scroll);
    row->setLayout(m_chips);
    m_chips->setContentsMargins(12, 4, 12, 4);
    m_chips->setSpacing(8);
    m_sharedChip = tabChip(QStringLiteral("共享"), row);
    // A click has already toggled the checkable chip, so tapping the highlighted one would switch
    // its highlight off. showSelection puts back what the slice says; its setChecked emits no
    // clicked signal, so the action does not run again.
    connect(m_sharedChip, &QPushButton::clicked, this, [this] {
        m_onShared();
        showSelection();
    });
    m_chips->addWidget(m_sharedChip);
    m_chips->addStretch(1);
    m_scroll->setWidget(row);
    layout->addWidget(m_scroll);

    connect(&m_members, &MembersSlice::changed, this, &TeacherFocusTabs::showState);
    // Needs the row to be in the scroll area, as the chips and the height are worked out from
    // m_scroll->widget().
    showState();
}

void TeacherFocusTabs::showState()
{
    const bool shown = m_members.supportsPatrol();
    m_scroll->setVisible(shown);
    if (!shown)
        return;
    // Compares whole entries in order, so a changed order also remakes the chips. While patrol is
    // not supported the old list stays, and it is compared again once the row is shown.
    if (m_members.studentMembers() != m_students)
        rebuildStudentChips();
    showSelection();
    fitHeight();
}

// As tall as the chips, and the scroll bar below them while they overflow.
void TeacherFocusTabs::fitHeight()
{
    // The vertical scroll bar is switched off, so a horizontal one needs height of its own or it
    // would cover the chips. Chips 900 wide and 40 high in an area of 600 with a bar of 14 give a
    // height of 54.
    const QSize chips = m_scroll->widget()->sizeHint();
    const bool overflows = chips.width() > m_scroll->width();
    m_scroll->setFixedHeight(chips.height() + (overflows ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0));
}

void TeacherFocusTabs::resizeEvent(QResizeEvent *event)
{
    // A new width can make the chips overflow or fit again. The height set here does not affect
    // that test, so it settles.
    QWidget::resizeEvent(event);
    fitHeight();
}

void TeacherFocusTabs::rebuildStudentChips()
{
    // m_studentChips and m_students are renewed together: showSelection relies on chip i standing
    // for student i.
    qDeleteAll(m_studentChips);
    m_studentChips.clear();
    m_students = m_members.studentMembers();
    QWidget *row = m_scroll->widget();
    for (qsizetype i = 0; i < m_students.size(); ++i) {
        const RoomMemberInfo &student = m_students[i];
        // A button reads "&" as a shortcut mark; doubled, it shows as written.
        Chip *chip = tabChip(QString(student.displayName).replace(u'&', QStringLiteral("&&")), row);
        if (student.hasScore) {
            chip->setIcon(scoreDot());
            chip->setIconSize(QSize(dotSize, dotSize));
        }
        // Each student listed must have a client id. The lambda keeps its own copy, as m_students
        // is replaced when the members change.
        const QString id = *student.clientId;
        connect(chip, &QPushButton::clicked, this, [this, id] {
            m_onStudent(id);
            showSelection();
        });
        // After "共享" and the chips before it, ahead of the closing stretch.
        m_chips->insertWidget(int(i) + 1, chip);
        m_studentChips.append(chip);
    }
}

void TeacherFocusTabs::showSelection()
{
    // Without a focused student this is empty and equals no student's id, so no student chip is
    // highlighted.
    const std::optional<QString> &focused = m_members.focusedStudentClientId();
    m_sharedChip->setChecked(m_members.patrolView() == TeacherPatrolView::shared);
    for (qsizetype i = 0; i < m_studentChips.size(); ++i)
        m_studentChips[i]->setChecked(focused == m_students[i].clientId);
}
