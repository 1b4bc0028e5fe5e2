/*
 * Builds the member list and presents it in a bottom sheet. Each row is created once with the
 * controls its member could need; showState then works out every row's case, at the start and
 * whenever the members or the selection change, and showCase shows or hides the controls to match.
 * Input runs the other way: taps, checkboxes and menu entries change the selection or start a
 * coroutine that works on the members slice. Closing is requested by a signal that rejects the
 * sheet, and the drawer's coroutine ends when the sheet is destroyed.
 */
#include "features/classroom/member_list_sheet.h"

#include "core/detached_task.h"
#include "features/classroom/rename_member_dialog.h"
#include "features/questions/member_selection.h"
#include "session/classroom/classroom_members.h"
#include "ui/bottom_sheet.h"
#include "ui/chip.h"
#include "ui/icons.h"
#include "ui/labels.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/themed_button.h"
#include "ui/when_destroyed.h"

#include <QCheckBox>
#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int avatarSize = 40;
// These keys are stored as the menu actions' data and compared in onMenu, so the visible labels
// can change without affecting what an entry does.
const QString focusEntry = QStringLiteral("focus");
const QString renameEntry = QStringLiteral("rename");

// What a row offers, by the first case that applies to it.
enum class RowCase {
    select, // multi-select: a checkbox, a tap toggles the selection
    self, // this client: a "我" chip, no tap
    focus, // a student at protocol level 2 or more: a menu, a tap focuses
    none, // placeholders and level 1: nothing
};

// The order of the tests matters. In multi-select mode a student's row can be selected even if it
// is this client's own, while outside that mode self comes before focus, so this client is not
// offered itself to focus. Both select and focus require a client ID, which lets the handlers
// dereference it without another test.
RowCase rowCaseFor(const RoomMemberInfo &member, bool multiSelect, bool canFocus)
{
    const bool student = !member.isTeacher && member.clientId.has_value();
    if (multiSelect && student)
        return RowCase::select;
    if (member.isSelf)
        return RowCase::self;
    if (canFocus && student)
        return RowCase::focus;
    return RowCase::none;
}

// A round avatar: a school icon in the highlight colours for the teacher, a
// person icon in neutral colours for everyone else.
QLabel *avatar(bool teacher, QWidget *parent)
{
    const AppColorScheme colors = createAppTheme().colors;
    const QColor fill = teacher ? colors.primaryContainer : colors.surfaceContainerHighest;
    const QColor ink = teacher ? colors.onPrimaryContainer : colors.onSurfaceVariant;
    QLabel *label = iconLabel(teacher ? QStringLiteral("school") : QStringLiteral("person"), ink, 24, parent);
    label->setObjectName(QStringLiteral("memberAvatar"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(avatarSize, avatarSize);
    // A radius of half the side turns the square into a circle: a side of 40 gives 20 px.
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: %2px; }").arg(fill.name()).arg(avatarSize / 2));
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("role", QStringLiteral("divider"));
    return line;
}

} // namespace

// One member: avatar, name, "已评" when scored, and the trailing control of
// the row's current case; the controls a member can never use are not made.
class MemberListRow : public TapFrame
{
public:
    // Decides which controls exist from facts that stay fixed for the row, and leaves their
    // visibility to showCase, which has to be called before the row is shown.
    MemberListRow(const RoomMemberInfo &member, QWidget *parent)
        : TapFrame(parent)
        , m_member(member)
    {
        setObjectName(QStringLiteral("memberRow"));
        setMinimumHeight(member.hasScore ? 72 : 56);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 8, 16, 8);
        layout->setSpacing(16);
        layout->addWidget(avatar(member.isTeacher, this));

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *title = plainLabel(member.displayName, 16, QFont::Normal, this);
        title->setObjectName(QStringLiteral("memberRowTitle"));
        texts->addWidget(title);
        if (member.hasScore) {
            QLabel *subtitle = plainLabel(QStringLiteral("已评"), 14, QFont::Normal, this);
            subtitle->setObjectName(QStringLiteral("memberRowSubtitle"));
            subtitle->setForegroundRole(QPalette::PlaceholderText);
            texts->addWidget(subtitle);
        }
        layout->addLayout(texts, 1);

        if (member.isSelf) {
            m_selfChip = new Chip(QStringLiteral("我"), this);
            m_selfChip->setObjectName(QStringLiteral("memberRowSelf"));
            m_selfChip->setCompact(true);
            layout->addWidget(m_selfChip);
        }
        // This is the same test for a student as in rowCaseFor, so a row in the select or focus
        // case has both controls. For other members both pointers stay null and callers must check
        // them.
        if (!member.isTeacher && member.clientId) {
            m_check = new QCheckBox(this);
            m_check->setObjectName(QStringLiteral("memberRowCheck"));
            m_check->setAccessibleName(member.displayName);
            layout->addWidget(m_check);

            m_menuButton = new QToolButton(this);
            m_menuButton->setObjectName(QStringLiteral("memberRowMenu"));
            m_menuButton->setIcon(materialIcon(QStringLiteral("more_vert"), palette().color(QPalette::WindowText)));
            m_menuButton->setIconSize(QSize(24, 24));
            nameIconControl(m_menuButton, QStringLiteral("显示菜单"));
            m_menuButton->setAutoRaise(true);
            m_menuButton->setPopupMode(QToolButton::InstantPopup);
            // The three dots are the whole button, without the menu's arrow.
            m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
            auto *menu = new QMenu(m_menuButton);
            menu->addAction(QStringLiteral("关注 / 巡视"))->setData(focusEntry);
            menu->addAction(QStringLiteral("改昵称"))->setData(renameEntry);
            m_menuButton->setMenu(menu);
            layout->addWidget(m_menuButton);
        }
    }

    const RoomMemberInfo &member() const { return m_member; }
    RowCase rowCase() const { return m_case; }
    QCheckBox *check() const { return m_check; }
    QToolButton *menuButton() const { return m_menuButton; }

    // Brings the row in line with its case and can be called again at any time. It changes
    // existing widgets and creates none; controls this member does not have are skipped.
    void showCase(RowCase rowCase, bool selected)
    {
        m_case = rowCase;
        const bool tappable = rowCase == RowCase::select || rowCase == RowCase::focus;
        // A row that does nothing on a tap also leaves the tab order, so keyboard users do not
        // stop on it.
        setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
        setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The chip belongs to this client's row, but it gives way to the checkbox when that row is
        // a student's in multi-select mode.
        if (m_selfChip)
            m_selfChip->setVisible(rowCase == RowCase::self);
        if (m_check) {
            m_check->setVisible(rowCase == RowCase::select);
            m_check->setChecked(selected);
        }
        if (m_menuButton)
            m_menuButton->setVisible(rowCase == RowCase::focus);
    }

private:
    // A copy, so the reference returned by member() stays valid for as long as the row does,
    // whatever happens to the list it came from.
    RoomMemberInfo m_member;
    RowCase m_case = RowCase::none;
    Chip *m_selfChip = nullptr;
    QCheckBox *m_check = nullptr;
    QToolButton *m_menuButton = nullptr;
};

// Keeps references to the members and the selection, so both must exist for as long as the body
// handles input or refreshes itself.
MemberListBody::MemberListBody(MembersSlice &members, MemberSelection &selection, QList<RoomMemberInfo> memberRows,
                               bool supportsBatchQuestion, QWidget *parent)
    : QWidget(parent)
    , m_members(members)
    , m_selection(selection)
    , m_title(plainLabel(QString(), 16, QFont::Medium, this))
    , m_pushButton(new ThemedButton(ButtonVariant::filled, QString(), QString(), this))
{
    setObjectName(QStringLiteral("memberListBody"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 16);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 0, 12, 8);
    header->setSpacing(8);
    m_title->setObjectName(QStringLiteral("memberListTitle"));
    header->addWidget(m_title, 1);
    if (supportsBatchQuestion) {
        m_batchButton = new ThemedButton(ButtonVariant::text, QString(), QString(), this);
        m_batchButton->setObjectName(QStringLiteral("memberListBatchButton"));
        // The click only flips the mode; the button's own label is set in showState, together with
        // everything else that depends on the mode.
        connect(m_batchButton, &QPushButton::clicked, this,
                [this] { m_selection.setMemberMultiSelectMode(!m_selection.memberMultiSelectMode()); });
        header->addWidget(m_batchButton);
    }
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("memberListClose"));
    close->setIcon(materialIcon(QStringLiteral("close"), palette().color(QPalette::WindowText)));
    close->setIconSize(QSize(24, 24));
    nameIconControl(close, QStringLiteral("关闭"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &MemberListBody::closeRequested);
    header->addWidget(close);
    layout->addLayout(header);
    layout->addWidget(divider(this));

    // The list is as tall as its rows; the sheet limits it and it scrolls beyond.
    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("成员列表"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width, so the rows fill it and no horizontal scroll bar is
    // needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget(scroll);
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const RoomMemberInfo &member : memberRows) {
        auto *row = new MemberListRow(member, column);
        // Rows are descendants of the body and are not replaced after this loop, so the handlers
        // can keep plain pointers to them.
        connect(row, &TapFrame::activated, this, [this, row] { onTapped(*row); });
        if (QToolButton *menuButton = row->menuButton()) {
            connect(menuButton->menu(), &QMenu::triggered, this,
                    [this, row](QAction *action) { onMenu(*row, action->data().toString()); });
        }
        if (QCheckBox *check = row->check()) {
            // Unlike toggled, clicked is not emitted by setChecked, so when showCase updates the
            // box it does not toggle the selection again. The box exists only for members with a
            // client ID, which makes the dereference valid.
            connect(check, &QCheckBox::clicked, this,
                    [this, row] { m_selection.toggleStudentSelection(*row->member().clientId); });
        }
        rows->addWidget(row);
        m_rows.append(row);
    }
    scroll->setWidget(column);
    layout->addWidget(scroll);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 16, 0);
    m_pushButton->setObjectName(QStringLiteral("memberListPushButton"));
    connect(m_pushButton, &QPushButton::clicked, this, &MemberListBody::closeRequested);
    footer->addWidget(m_pushButton);
    layout->addLayout(footer);

    // Both signals lead to the same full refresh, so it does not matter which arrives first. The
    // direct call below supplies the texts and row cases for the first showing.
    connect(&m_members, &MembersSlice::changed, this, &MemberListBody::showState);
    connect(&m_selection, &MemberSelection::changed, this, &MemberListBody::showState);
    showState();
}

// Reads the mode, the selection and the patrol support anew each time instead of tracking what
// changed. With five rows and two students selected, the title reads "选择学生（已选 2）" in multi-select
// mode and "在线成员（5）" outside it. The five counts the rows, so it stays the same for the life of
// the body.
void MemberListBody::showState()
{
    const bool multiSelect = m_selection.memberMultiSelectMode();
    const QSet<QString> &selected = m_selection.selectedStudentIds();
    const QString selectedCount = QString::number(selected.size());
    m_title->setText(multiSelect
                         ? QStringLiteral("选择学生（已选 ") + selectedCount + QStringLiteral("）")
                         : QStringLiteral("在线成员（") + QString::number(m_rows.size()) + QStringLiteral("）"));
    if (m_batchButton)
        m_batchButton->setText(multiSelect ? QStringLiteral("取消多选") : QStringLiteral("批量推题"));
    m_pushButton->setText(QStringLiteral("已选 ") + selectedCount + QStringLiteral(" 人，请从题库推题"));
    // Both conditions are needed, since the selection is not assumed to be empty outside
    // multi-select mode.
    m_pushButton->setVisible(multiSelect && !selected.isEmpty());

    // A member without a client ID counts as not selected; the test for the ID comes first, so an
    // empty optional is not dereferenced.
    for (MemberListRow *row : std::as_const(m_rows)) {
        const RoomMemberInfo &member = row->member();
        row->showCase(rowCaseFor(member, multiSelect, m_members.supportsPatrol()),
                      member.clientId && selected.contains(*member.clientId));
    }
}

// Acts on the case the row last showed, so a tap does what the row offers on screen. Only the
// select and focus cases use the ID, and rowCaseFor gives those to members that have one; the
// other cases do nothing.
void MemberListBody::onTapped(const MemberListRow &row)
{
    const std::optional<QString> &id = row.member().clientId;
    if (row.rowCase() == RowCase::select)
        m_selection.toggleStudentSelection(*id);
    else if (row.rowCase() == RowCase::focus)
        startDetached(focus(*id));
}

// Focusing needs only the client ID, while renaming takes the row itself so that it can return
// keyboard focus to the row's menu button. An unknown key is ignored.
void MemberListBody::onMenu(MemberListRow &row, const QString &entry)
{
    if (entry == focusEntry)
        startDetached(focus(*row.member().clientId));
    else if (entry == renameEntry)
        startDetached(rename(&row));
}

// The ID is taken by value because the coroutine outlives the call that started it, and a
// reference to the row's copy could dangle after the wait.
QCoro::Task<> MemberListBody::focus(QString studentClientId)
{
    // The sheet can close while the request is under way. The guarded pointer becomes null when
    // the body is destroyed, and nothing of the body is used after the wait without checking it.
    const QPointer<MemberListBody> self(this);
    co_await m_members.focusStudent(studentClientId);
    if (self)
        emit self->closeRequested();
}

QCoro::Task<> MemberListBody::rename(MemberListRow *row)
{
    // The button is looked up before the wait because the row may be gone when the dialog closes;
    // afterwards only this guarded pointer is used, not the row.
    const QPointer<QToolButton> menuButton(row->menuButton());
    co_await showRenameMemberDialog(this, m_members, row->member().displayName, *row->member().clientId);
    if (menuButton)
        menuButton->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> showMemberListDrawer(QWidget *context, MembersSlice &members, MemberSelection &selection,
                                   QList<RoomMemberInfo> memberRows, bool supportsBatchQuestion)
{
    auto *body = new MemberListBody(members, selection, std::move(memberRows), supportsBatchQuestion);
    auto *sheet = new BottomSheet(body, context);
    QObject::connect(body, &MemberListBody::closeRequested, sheet, &QDialog::reject);
    // The sheet goes with the page that opened it and with what it shows.
    QObject::connect(context, &QObject::destroyed, sheet, &QDialog::reject);
    // The body holds plain references to the members and the selection, so the sheet must not stay
    // open after either is destroyed.
    QObject::connect(&members, &QObject::destroyed, sheet, &QDialog::reject);
    QObject::connect(&selection, &QObject::destroyed, sheet, &QDialog::reject);
    // Obtained before present(), so the sheet's destruction is already being watched when it
    // appears.
    const QFuture<void> gone = whenDestroyed(sheet);
    sheet->present();
    co_await gone;
}
