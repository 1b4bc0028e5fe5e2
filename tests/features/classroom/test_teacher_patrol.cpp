// The teacher's focus tabs and patrol panel against a real sorvaly-server:
// what they show at each protocol level and focus, and the callbacks.
#include "features/classroom/teacher_focus_tabs.h"
#include "features/classroom/teacher_patrol_side_panel.h"
#include "features/questions/question_content_view.h"
#include "support/widget_lookup.h"
#include "teacher_room.h"
#include "ui/chip.h"

#include <QLabel>
#include <QScrollArea>

namespace {

// The focus tabs on the room's page, counting the calls of their actions.
struct FocusTabs
{
    explicit FocusTabs(TeacherRoom &room)
        : tabs(new TeacherFocusTabs(
            room.teacher().members(), [this] { ++sharedCalls; }, [this](const QString &id) { studentCalls << id; },
            room.page()))
    {
        tabs->resize(room.page()->width(), 48);
        tabs->show();
    }

    bool shown() const { return tabs->findChild<QScrollArea *>()->isVisibleTo(tabs); }
    QList<Chip *> chips() const { return tabs->findChildren<Chip *>(QStringLiteral("focusTab")); }
    QStringList texts() const
    {
        QStringList result;
        for (const Chip *chip : chips())
            result << chip->text();
        return result;
    }
    // The texts of the highlighted chips.
    QStringList selected() const
    {
        QStringList result;
        for (const Chip *chip : chips()) {
            if (chip->isChecked())
                result << chip->text();
        }
        return result;
    }

    TeacherFocusTabs *tabs;
    int sharedCalls = 0;
    QStringList studentCalls;
};

// The patrol panel on the room's page, counting the calls of its actions.
struct PatrolPanel
{
    explicit PatrolPanel(TeacherRoom &room)
        : panel(new TeacherPatrolSidePanel(
            room.teacher().members(), [this] { ++pushes; }, [this] { ++scores; }, [this] { ++clears; }, room.page()))
    {
        panel->resize(320, 560);
        panel->show();
    }

    QString label(const QString &name) const { return panel->findChild<QLabel *>(name)->text(); }
    QPushButton *button(const QString &text) const { return buttonWithText(panel, text); }
    bool shows(const QWidget *part) const { return part && part->isVisibleTo(panel); }
    bool showsAnything() const { return shows(panel->findChild<QLabel *>(QStringLiteral("patrolTitle"))); }

    TeacherPatrolSidePanel *panel;
    int pushes = 0;
    int scores = 0;
    int clears = 0;
};

} // namespace

class TestTeacherPatrol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyTestTheme()); }

    // Below level 2 neither shows anything, focus or not.
    void nothingBeforeLevelTwo()
    {
        TeacherRoom room(1);
        QVERIFY(room.open());
        FocusTabs tabs(room);
        PatrolPanel patrol(room);
        awaitTask(room.teacher().members().focusStudent(room.studentId()));
        QVERIFY(!tabs.shown());
        QVERIFY(!patrol.showsAnything());
    }

    // "共享" and one chip per student; the highlight follows the focus, and
    // every tap calls its action, on the highlighted chip too.
    void tabsFollowTheFocus()
    {
        TeacherRoom room(2);
        QVERIFY(room.open());
        // Shown as written: no markup, and "&" (doubled for the button) marks no shortcut.
        room.rename(room.studentId(), QStringLiteral("<b>x</b>&y"));
        FocusTabs tabs(room);
        QVERIFY(tabs.shown());
        QCOMPARE(tabs.texts(), QStringList({QStringLiteral("共享"), QStringLiteral("<b>x</b>&&y")}));
        QCOMPARE(tabs.selected(), QStringList({QStringLiteral("共享")}));
        QVERIFY(tabs.chips()[1]->icon().isNull());

        awaitTask(room.teacher().members().focusStudent(room.studentId()));
        QTRY_COMPARE(tabs.selected(), QStringList({QStringLiteral("<b>x</b>&&y")}));
        QPointer<Chip> student = tabs.chips()[1];
        for (int tap = 1; tap <= 2; ++tap) {
            QTest::mouseClick(student, Qt::LeftButton);
            QCOMPARE(tabs.studentCalls.size(), tap);
            QVERIFY(student->isChecked());
        }
        QCOMPARE(tabs.studentCalls.first(), room.studentId());

        // The shared chip's action is the caller's: the highlight moves only with the focus.
        QTest::mouseClick(tabs.chips()[0], Qt::LeftButton);
        QCOMPARE(tabs.sharedCalls, 1);
        QCOMPARE(tabs.selected(), QStringList({QStringLiteral("<b>x</b>&&y")}));
        awaitTask(room.teacher().members().focusStudent(std::nullopt));
        QTRY_COMPARE(tabs.selected(), QStringList({QStringLiteral("共享")}));
        // A score adds the dot; the chips are made again only then.
        QVERIFY(student);
        awaitTask(room.teacher().scores().submitScore(std::nullopt, QStringLiteral("item-x"), 75, room.studentId()));
        QTRY_VERIFY(!student);
        QVERIFY(!tabs.chips()[1]->icon().isNull());
    }

    // Title and question section follow the focused student; "打分" only with a question.
    void panelFollowsTheFocusedStudent()
    {
        TeacherRoom room(2);
        QVERIFY(room.open());
        PatrolPanel patrol(room);
        QVERIFY(!patrol.showsAnything());

        awaitTask(room.teacher().members().focusStudent(room.studentId()));
        QTRY_VERIFY(patrol.showsAnything());
        QCOMPARE(patrol.label(QStringLiteral("patrolTitle")), QStringLiteral("关注 · 学生"));
        QCOMPARE(patrol.label(QStringLiteral("patrolQuestionCaption")), QStringLiteral("尚未推送题目"));
        QVERIFY(patrol.shows(patrol.button(QStringLiteral("从题库发给该生"))));
        QVERIFY(!patrol.shows(patrol.button(QStringLiteral("打分"))));
        QVERIFY(patrol.shows(patrol.button(QStringLiteral("清空答题板"))));
        QVERIFY(!patrol.panel->findChild<QuestionContentView *>());

        room.rename(room.studentId(), QStringLiteral("<b>x</b>"));
        QTRY_COMPARE(patrol.label(QStringLiteral("patrolTitle")), QStringLiteral("关注 · <b>x</b>"));
        QCOMPARE(patrol.panel->findChild<QLabel *>(QStringLiteral("patrolTitle"))->textFormat(), Qt::PlainText);

        const QString itemId = room.itemOfType(QStringLiteral("single_choice"));
        awaitTask(room.teacher().questions().assignQuestionToStudent(itemId, room.studentId()));
        QTRY_VERIFY_WITH_TIMEOUT(patrol.shows(patrol.button(QStringLiteral("打分"))), TeacherRoom::wait);
        // A widget added to a shown layout shows itself on the next turn of the event loop.
        QTRY_VERIFY(patrol.shows(patrol.panel->findChild<QuestionContentView *>()));

        for (const QString &text :
             {QStringLiteral("从题库发给该生"), QStringLiteral("打分"), QStringLiteral("清空答题板")})
            patrol.button(text)->click();
        QCOMPARE(patrol.pushes, 1);
        QCOMPARE(patrol.scores, 1);
        QCOMPARE(patrol.clears, 1);

        awaitTask(room.teacher().members().focusStudent(std::nullopt));
        QTRY_VERIFY(!patrol.showsAnything());
    }

    // The caption names the type; a type without a label of its own, such as
    // short answer, shows its code unchanged.
    void questionTypeLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("caption");
        QTest::newRow("single") << "single_choice"
                                << "分人题 · 单选";
        QTest::newRow("multiple") << "multiple_choice"
                                  << "分人题 · 多选";
        QTest::newRow("true or false") << "true_false"
                                       << "分人题 · 判断";
        QTest::newRow("blank") << "fill_blank"
                               << "分人题 · 填空";
        QTest::newRow("short answer, no label") << "short_answer"
                                                << "分人题 · short_answer";
    }

    void questionTypeLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, caption);
        TeacherRoom room(3);
        QVERIFY(room.open());
        PatrolPanel patrol(room);
        const QString itemId = room.itemOfType(type);
        QVERIFY(!itemId.isEmpty());
        awaitTask(room.teacher().members().focusStudent(room.studentId()));
        awaitTask(room.teacher().questions().assignQuestionToStudent(itemId, room.studentId()));
        QTRY_COMPARE_WITH_TIMEOUT(patrol.label(QStringLiteral("patrolQuestionCaption")), caption, TeacherRoom::wait);
    }
};

QTEST_MAIN(TestTeacherPatrol)
#include "test_teacher_patrol.moc"
