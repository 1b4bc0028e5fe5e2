// The teacher's member list sheet and rename dialog against a real
// sorvaly-server: the rows, the header, multi-select, focusing a student,
// renaming, and the ways to close the sheet.
#include "features/classroom/member_list_sheet.h"
#include "features/classroom/rename_member_dialog.h"
#include "support/widget_lookup.h"
#include "teacher_room.h"
#include "ui/bottom_sheet.h"
#include "ui/modal_barrier.h"
#include "ui/notice.h"
#include "ui/tap_frame.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace {

// The sheet open over the room's page and its pending completion.
class OpenSheet
{
public:
    // Opens the sheet while the members are being initialised. A QCoro task starts running when
    // called, so the tests look for the sheet's widgets right after construction. Batch support is
    // read once, here. The list is a parameter so that a test can pass rows that the room itself
    // would not produce.
    OpenSheet(TeacherRoom &room, QList<RoomMemberInfo> members)
        : m_room(room)
        , m_closed(showMemberListDrawer(room.page(), room.teacher().members(), room.selection(), std::move(members),
                                        room.teacher().questions().supportsBatchQuestion()))
    {
    }
    // Takes the list as it is at this moment, so joins, renames and scores that a test needs in
    // the rows have to be finished before.
    explicit OpenSheet(TeacherRoom &room)
        : OpenSheet(room, room.teacher().members().memberList())
    {
    }

    // Searched for from the window on each call and never stored, so it is null rather than
    // dangling once the sheet has been deleted.
    MemberListBody *body() const { return m_room.window().findChild<MemberListBody *>(); }
    BottomSheet *sheet() const { return m_room.window().findChild<BottomSheet *>(); }
    // Relies on findChildren() following the widget tree, so the tests treat the index as the
    // position in the list, with the teacher's row at 0.
    QList<TapFrame *> rows() const { return body()->findChildren<TapFrame *>(QStringLiteral("memberRow")); }
    QString title() const { return label(body(), QStringLiteral("memberListTitle")); }
    // Null when the sheet has no such button; multiSelect() uses that to tell whether batch
    // pushing is offered.
    QPushButton *batchButton() const
    {
        return body()->findChild<QPushButton *>(QStringLiteral("memberListBatchButton"));
    }
    QPushButton *pushButton() const { return body()->findChild<QPushButton *>(QStringLiteral("memberListPushButton")); }

    // A missing label and an empty one both give an empty string, so a test for "no subtitle"
    // holds either way.
    static QString label(const QWidget *root, const QString &name)
    {
        const auto *found = root->findChild<QLabel *>(name);
        return found ? found->text() : QString();
    }
    // isVisibleTo() asks whether the part would show if the row did, so the answer does not depend
    // on how far the sheet has opened. A part that does not exist counts as not shown.
    static bool shows(const QWidget *row, const QString &name)
    {
        const auto *part = row->findChild<QWidget *>(name);
        return part && part->isVisibleTo(row);
    }
    // Matches the whole title and returns the first such row, or null if there is none, so the
    // names used have to be unique within a test.
    TapFrame *rowOf(const QString &name) const
    {
        for (TapFrame *row : rows()) {
            if (label(row, QStringLiteral("memberRowTitle")) == name)
                return row;
        }
        return nullptr;
    }
    // Triggers the action directly, without popping up the menu, so there is no popup to wait for
    // or close. An entry that is not in the menu changes nothing, and the checks after the call
    // then fail.
    static void chooseFromMenu(TapFrame *row, const QString &entry)
    {
        const QList<QAction *> actions =
            row->findChild<QToolButton *>(QStringLiteral("memberRowMenu"))->menu()->actions();
        for (QAction *action : actions) {
            if (action->text() == entry)
                action->trigger();
        }
    }

    // Waits until the sheet has closed.
    void waitClosed() { awaitTask(std::move(m_closed)); }
    // Reads the task that waitClosed() moves away, so it is meant for use before that call.
    bool isOpen() const { return !m_closed.isReady(); }

private:
    // Held by reference: the room has to outlive the sheet, which is why the tests create it
    // first.
    TeacherRoom &m_room;
    // Completes when the sheet has closed. A task can only be moved, and waitClosed() does so,
    // which allows one wait per sheet.
    QCoro::Task<> m_closed;
};

// Null while no rename dialog exists, which the tests also use to wait for the dialog to be
// deleted.
RenameMemberDialog *renameDialog(TeacherRoom &room)
{
    return room.window().findChild<RenameMemberDialog *>();
}

} // namespace

// Each test opens a room of its own, so no selection, name or score carries over. The number given
// to TeacherRoom is the protocol level, and it decides what the sheet offers: no student actions
// at 1, focusing and renaming at 2, batch pushing as well at 3.
class TestMemberListSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyTestTheme()); }

    // The teacher first, then students by client id whatever their names;
    // "已评" under a scored student, the "我" chip on the teacher's own row.
    void rowsInClientIdOrder()
    {
        TeacherRoom room(3);
        QVERIFY(room.open());
        // The room already has one student after open(); this adds a second. An empty id means
        // that joining failed.
        const QString second = room.addStudent();
        QVERIFY(!second.isEmpty());
        const QString first = room.studentId();
        // The test does not know which id is lower, so it sorts them first and then gives out the
        // names. A pinyin sort by name would put 甲 (jia) before 乙 (yi), the opposite of what is
        // expected below.
        const QString low = qMin(first, second);
        const QString high = qMax(first, second);
        room.rename(low, QStringLiteral("乙 <b>x</b>"));
        room.rename(high, QStringLiteral("甲"));
        // Awaited before the sheet opens, because the sheet takes its list then. Only the student
        // with the higher id gets a score, so only the last row may say "已评".
        awaitTask(room.teacher().scores().submitScore(std::nullopt, QStringLiteral("item-x"), 90, high));

        OpenSheet sheet(room);
        const QList<TapFrame *> rows = sheet.rows();
        QCOMPARE(rows.size(), 3);
        QStringList titles;
        for (const TapFrame *row : rows)
            titles << OpenSheet::label(row, QStringLiteral("memberRowTitle"));
        QCOMPARE(titles,
                 QStringList({QStringLiteral("我（教师）"), QStringLiteral("乙 <b>x</b>"), QStringLiteral("甲")}));
        QCOMPARE(rows[1]->findChild<QLabel *>(QStringLiteral("memberRowTitle"))->textFormat(), Qt::PlainText);
        QCOMPARE(sheet.title(), QStringLiteral("在线成员（3）"));

        // The teacher can't act on their own row: it has the chip, no menu, and is left out of the
        // keyboard focus.
        QVERIFY(OpenSheet::shows(rows[0], QStringLiteral("memberRowSelf")));
        QVERIFY(!OpenSheet::shows(rows[0], QStringLiteral("memberRowMenu")));
        QCOMPARE(rows[0]->focusPolicy(), Qt::NoFocus);
        QCOMPARE(OpenSheet::label(rows[1], QStringLiteral("memberRowSubtitle")), QString());
        QCOMPARE(OpenSheet::label(rows[2], QStringLiteral("memberRowSubtitle")), QStringLiteral("已评"));
        // Skips the teacher's row. Even at level 3 the checkboxes stay away until multi-select is
        // switched on.
        for (const TapFrame *row : rows.mid(1)) {
            QVERIFY(OpenSheet::shows(row, QStringLiteral("memberRowMenu")));
            QVERIFY(!OpenSheet::shows(row, QStringLiteral("memberRowCheck")));
        }
    }

    // Rows that stand for nobody known by id, and students at protocol level
    // 1, offer nothing: no control, and a tap does nothing.
    void rowsWithoutActions_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<qint64>("memberCount"); // 0: the members' own list
        QTest::addColumn<QStringList>("titles");
        // A count of 4 includes the teacher, which leaves three numbered placeholders, 1 to 3.
        QTest::newRow("placeholders") << 3 << qint64(4)
                                      << QStringList({QStringLiteral("我（教师）"), QStringLiteral("学生 1"),
                                                      QStringLiteral("学生 2"), QStringLiteral("学生 3")});
        // Here the student is real but has no name, so the row says "学生" without a number.
        QTest::newRow("unnamed student at level 1")
            << 1 << qint64(0) << QStringList({QStringLiteral("我（教师）"), QStringLiteral("学生")});
    }

    void rowsWithoutActions()
    {
        QFETCH(int, version);
        QFETCH(qint64, memberCount);
        QFETCH(QStringList, titles);
        TeacherRoom room(version);
        QVERIFY(room.open());
        // With a count and no names or ids to go with it, buildMemberList() has to make up the
        // student rows. A count of 0 selects the room's own list instead.
        const QList<RoomMemberInfo> members = memberCount > 0
            ? buildMemberList({}, {}, true, memberCount, {}, room.teacherArgs().clientId(), WhiteboardRole::teacher)
            : room.teacher().members().memberList();
        OpenSheet sheet(room, members);

        QStringList shown;
        for (TapFrame *row : sheet.rows()) {
            shown << OpenSheet::label(row, QStringLiteral("memberRowTitle"));
            // The size is 1 only after the first title has been added, so this skips the teacher's
            // row and checks all the rest.
            if (shown.size() == 1)
                continue;
            QVERIFY(!OpenSheet::shows(row, QStringLiteral("memberRowMenu")));
            QVERIFY(!OpenSheet::shows(row, QStringLiteral("memberRowCheck")));
            QCOMPARE(row->focusPolicy(), Qt::NoFocus);
            // The effect of the tap is checked after the loop: the sheet must still be open and no
            // student focused.
            QTest::mouseClick(row, Qt::LeftButton);
        }
        QCOMPARE(shown, titles);
        QCOMPARE(sheet.title(), QStringLiteral("在线成员（%1）").arg(titles.size()));
        QVERIFY(sheet.isOpen());
        QCOMPARE(room.teacher().members().focusedStudentClientId(), std::nullopt);
    }

    // The switch shows only with batch support; multi-select counts the
    // selected students, by checkbox and by tap, and offers the push.
    void multiSelect_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("batch");
        QTest::newRow("level 2: no batch push") << 2 << false;
        QTest::newRow("level 3: batch push") << 3 << true;
    }

    void multiSelect()
    {
        QFETCH(int, version);
        QFETCH(bool, batch);
        TeacherRoom room(version);
        QVERIFY(room.open());
        // Adds a second student, so that rows 1 and 2 can be selected independently.
        QVERIFY(!room.addStudent().isEmpty());
        OpenSheet sheet(room);
        // At level 2 the button must not exist at all, rather than be hidden or disabled, and the
        // test ends soon after.
        QCOMPARE(sheet.batchButton() != nullptr, batch);
        QVERIFY(!buttonWithText(sheet.body(), QStringLiteral("取消多选")));
        if (!batch)
            return;

        QCOMPARE(sheet.batchButton()->text(), QStringLiteral("批量推题"));
        sheet.batchButton()->click();
        QTRY_COMPARE(sheet.title(), QStringLiteral("选择学生（已选 0）"));
        QCOMPARE(sheet.batchButton()->text(), QStringLiteral("取消多选"));
        // With nobody selected there is nothing to push, so the button is present but not shown.
        QVERIFY(!sheet.pushButton()->isVisibleTo(sheet.body()));
        // The row pointers are fetched once and used to the end, so the sheet has to update its
        // rows in place and not rebuild them.
        const QList<TapFrame *> rows = sheet.rows();
        QVERIFY(OpenSheet::shows(rows[0], QStringLiteral("memberRowSelf")));
        QVERIFY(!OpenSheet::shows(rows[0], QStringLiteral("memberRowCheck")));

        // The checkbox stays the same widget while the selection moves.
        const QPointer<QCheckBox> first = rows[1]->findChild<QCheckBox *>(QStringLiteral("memberRowCheck"));
        // In multi-select the checkbox takes the place of the menu.
        QVERIFY(first && first->isVisibleTo(rows[1]) && !OpenSheet::shows(rows[1], QStringLiteral("memberRowMenu")));
        // First the checkbox itself, then a tap on another row: both must add exactly one student
        // to the count.
        QTest::mouseClick(first, Qt::LeftButton);
        QTRY_COMPARE(sheet.title(), QStringLiteral("选择学生（已选 1）"));
        QTest::mouseClick(rows[2], Qt::LeftButton);
        QTRY_COMPARE(sheet.title(), QStringLiteral("选择学生（已选 2）"));
        // The QPointer turns null if the checkbox is deleted, so this catches a row that was
        // rebuilt when the selection changed.
        QVERIFY(first && first->isChecked());
        QVERIFY(rows[2]->findChild<QCheckBox *>()->isChecked());
        QCOMPARE(sheet.pushButton()->text(), QStringLiteral("已选 2 人，请从题库推题"));
        QVERIFY(sheet.pushButton()->isVisibleTo(sheet.body()));

        // A second tap takes the student out again: 2 goes back to 1, and the checkbox follows
        // although it was not clicked itself.
        QTest::mouseClick(rows[1], Qt::LeftButton);
        QTRY_COMPARE(sheet.title(), QStringLiteral("选择学生（已选 1）"));
        QVERIFY(!first->isChecked());
        // Index 2 in the member list is the same student as row 2, because both start with the
        // teacher. The selection is kept by client id, not by row.
        QCOMPARE(room.selection().selectedStudentIds(),
                 QSet<QString>({*room.teacher().members().memberList()[2].clientId}));

        // The push itself is made from the question bank: the selection stays.
        sheet.pushButton()->click();
        sheet.waitClosed();
        // The selection belongs to the room and not to the sheet, so it outlives the closing, as
        // does the multi-select mode.
        QCOMPARE(room.selection().selectedStudentIds().size(), 1);
        QVERIFY(room.selection().memberMultiSelectMode());
    }

    // Focus from a tap or from the menu reaches the server, loads the
    // student's board and closes the sheet.
    void focusReachesTheServer_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("tap") << false;
        QTest::newRow("menu") << true;
    }

    void focusReachesTheServer()
    {
        QFETCH(bool, byMenu);
        // Level 2 is enough for focusing a student and has no batch button, so a tap can only mean
        // focus.
        TeacherRoom room(2);
        QVERIFY(room.open());
        OpenSheet sheet(room);
        TapFrame *row = sheet.rows().at(1);
        if (byMenu)
            OpenSheet::chooseFromMenu(row, QStringLiteral("关注 / 巡视"));
        else
            QTest::mouseClick(row, Qt::LeftButton);
        // The sheet closes at the end of the action, so the focus and the loaded board are checked
        // after this without polling.
        sheet.waitClosed();

        QCOMPARE(room.teacher().members().focusedStudentClientId(), std::optional(room.studentId()));
        // The student's id in the answer cache shows that the board was fetched and not just that
        // the focus was set.
        QVERIFY(room.teacher().boards().answerCache()->knownStudentIds().contains(room.studentId()));
        // The first connection could have set its own focus locally. A second one with the same
        // arguments can know it only from the server, so this is what proves that the focus
        // arrived there.
        const auto rejoined = room.rig().open(room.teacherArgs());
        QTRY_COMPARE_WITH_TIMEOUT(rejoined->members().focusedStudentClientId(), std::optional(room.studentId()),
                                  TeacherRoom::wait);
    }

    // "改昵称" opens the dialog with the row's name; the new name reaches the
    // renamed student, and the sheet stays open.
    void renameFromTheMenu()
    {
        TeacherRoom room(2);
        QVERIFY(room.open());
        room.rename(room.studentId(), QStringLiteral("小明"));
        OpenSheet sheet(room);
        OpenSheet::chooseFromMenu(sheet.rowOf(QStringLiteral("小明")), QStringLiteral("改昵称"));
        RenameMemberDialog *dialog = renameDialog(room);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("修改昵称"));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("renameField"));
        QCOMPARE(field->text(), QStringLiteral("小明"));
        // Asks the dialog and not the application, so the answer holds even if the window system
        // has not made the dialog active.
        QCOMPARE(dialog->focusWidget(), field);

        // Selected so that the typing replaces the old name instead of adding to it. The spaces
        // around "Hong" are trimmed before it is sent.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral(" Hong "));
        buttonWithText(dialog, QStringLiteral("保存"))->click();
        // Read from the student's own connection, so the name has gone through the server and back
        // out. That takes time, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(room.student().members().memberDisplayNames().value(room.studentId()),
                                  QStringLiteral("Hong"), TeacherRoom::wait);
        QVERIFY(sheet.isOpen());
    }

    // Only a saved name with something besides white space is sent; the
    // dialog's task ends after the request, so the names are final then.
    void renameSendsOnlyASavedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name"); // the teacher's name for the student afterwards
        // Blanks and an empty field are both saved with the button, so the old name can survive
        // only if the dialog itself declines to send.
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("保存") << QStringLiteral("旧名");
        QTest::newRow("empty") << QString() << QStringLiteral("保存") << QStringLiteral("旧名");
        // The typed name would be valid, so the cancel button alone must keep it from being sent.
        QTest::newRow("cancelled") << QStringLiteral("Ming") << QStringLiteral("取消") << QStringLiteral("旧名");
        QTest::newRow("trimmed") << QStringLiteral("  Ming  ") << QStringLiteral("保存") << QStringLiteral("Ming");
    }

    void renameSendsOnlyASavedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, name);
        TeacherRoom room(2);
        QVERIFY(room.open());
        room.rename(room.studentId(), QStringLiteral("旧名"));
        // Opens the dialog without the member sheet and keeps its task, which is the only sign
        // that a request, if there was one, is over.
        QCoro::Task<> renamed = showRenameMemberDialog(room.page(), room.teacher().members(), QStringLiteral("旧名"),
                                                       room.studentId());
        auto *field = renameDialog(room)->findChild<QLineEdit *>(QStringLiteral("renameField"));
        // The field comes filled with the old name. It is emptied first, so the "empty" row, where
        // nothing is typed, really saves an empty field.
        field->clear();
        QTest::keyClicks(field, typed);
        buttonWithText(renameDialog(room), button)->click();
        // Needed before the name is read: checking earlier would pass the "not sent" rows even if
        // a request were still on its way.
        awaitTask(std::move(renamed));

        QCOMPARE(room.teacher().members().memberDisplayNames().value(room.studentId()), name);
        // Neither a successful rename nor one that was never sent may show a notice.
        QVERIFY(!Notice::current(room.page()));
        // The dialog widget may outlive its task for a moment, so its removal is polled.
        QTRY_VERIFY(!renameDialog(room));
    }

    // A refused rename shows the server's message.
    void refusedRenameShowsTheMessage()
    {
        TeacherRoom room(2);
        QVERIFY(room.open());
        // No member has the client id "nobody", so the server refuses the request. The name typed
        // below is a valid one, so the dialog does send it.
        QCoro::Task<> renamed = showRenameMemberDialog(room.page(), room.teacher().members(), QStringLiteral("学生"),
                                                       QStringLiteral("nobody"));
        renameDialog(room)->findChild<QLineEdit *>()->setText(QStringLiteral("小明"));
        buttonWithText(renameDialog(room), QStringLiteral("保存"))->click();
        awaitTask(std::move(renamed));
        const Notice *notice = Notice::current(room.page());
        QVERIFY(notice);
        // The wording is the server's own, so the test asks only that there is some text and that
        // it doesn't begin with the exception's type name.
        QVERIFY(!notice->text().isEmpty());
        QVERIFY(!notice->text().startsWith(QLatin1String("ApiException")));
    }

    void waysToClose_data()
    {
        QTest::addColumn<QString>("way");
        // Each string is both the name of the row and the value that waysToClose() compares, so a
        // new way needs a branch there too; otherwise it falls into the last one.
        for (const char *way : {"close button", "escape", "scrim", "page gone", "controller gone"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }

    void waysToClose()
    {
        QFETCH(QString, way);
        TeacherRoom room(3);
        QVERIFY(room.open());
        OpenSheet sheet(room);
        QVERIFY(sheet.sheet()->isVisible());
        auto *barrier = room.window().findChild<ModalBarrier *>();
        QVERIFY(barrier && barrier->isVisible());
        // The sheet stands at the bottom of the window, as tall as its content.
        QTRY_COMPARE(sheet.sheet()->geometry().bottom(), room.window().rect().bottom());
        // The height has to match the size hint, so the sheet is neither stretched to fill the
        // window nor cut short.
        QCOMPARE(sheet.sheet()->height(), sheet.sheet()->sizeHint().height());

        // The first three are the user's ways out; the last two remove what the sheet depends on
        // while it is open. The scrim is clicked near its top left corner, because the sheet
        // covers the bottom. Once the page is deleted, only room.window() may be used for the
        // lookups.
        if (way == QLatin1String("close button"))
            sheet.body()->findChild<QToolButton *>(QStringLiteral("memberListClose"))->click();
        else if (way == QLatin1String("escape"))
            QTest::keyClick(sheet.sheet(), Qt::Key_Escape);
        else if (way == QLatin1String("scrim"))
            QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(4, 4));
        else if (way == QLatin1String("page gone"))
            delete room.page();
        else
            room.closeTeacher();
        // The task has to finish in all five cases, even when the page or the teacher's controller
        // is gone, because a caller awaiting it would otherwise be left hanging.
        sheet.waitClosed();
        QTRY_VERIFY(!room.window().findChild<BottomSheet *>());
        // Not polled: the barrier has to be gone by the time the sheet is, or it would go on
        // covering the page.
        QVERIFY(!room.window().findChild<ModalBarrier *>());
    }
};

QTEST_MAIN(TestMemberListSheet)
#include "test_member_list_sheet.moc"
