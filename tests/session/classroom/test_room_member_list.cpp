// The member list rule: the teacher first, then students by client id, or
// placeholders while no student is known.
#include "session/classroom/room_member_list.h"

#include <QTest>

namespace {

// This row carries the id "t", which the tests also pass to buildMemberList as the caller's own
// client id. The default name is what the list must show when the names map has no entry for "t".
RoomMemberInfo teacherRow(const QString &name = QStringLiteral("我（教师）"))
{
    return {name, true, true, QStringLiteral("t"), false};
}

RoomMemberInfo studentRow(const QString &id, const QString &name, bool scored = false)
{
    return {name, false, false, id, scored};
}

// A placeholder has no client id (std::nullopt), and that sets it apart from a student known only
// by id. Numbering starts at 1, so the number matches the row's index behind the teacher.
RoomMemberInfo placeholder(int k)
{
    return {QStringLiteral("学生 %1").arg(k), false, false, std::nullopt, false};
}

} // namespace

class TestRoomMemberList : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void placeholderCount_data();
    void placeholderCount();
    void emptyForStudents();
};

using Names = QMap<QString, QString>;

void TestRoomMemberList::rows_data()
{
    QTest::addColumn<QStringList>("studentIds");
    QTest::addColumn<Names>("names");
    QTest::addColumn<qint64>("memberCount");
    QTest::addColumn<QSet<QString>>("scored");
    QTest::addColumn<QList<RoomMemberInfo>>("expected");

    // The member count includes the teacher, so 1 leaves nobody to stand in for.
    QTest::newRow("alone") << QStringList() << Names() << qint64(1) << QSet<QString>()
                           << QList<RoomMemberInfo>{teacherRow()};
    // With no student known, 4 members minus the teacher give placeholders 1 to 3.
    QTest::newRow("placeholders") << QStringList() << Names() << qint64(4) << QSet<QString>()
                                  << QList<RoomMemberInfo>{teacherRow(), placeholder(1), placeholder(2),
                                                           placeholder(3)};
    // The id "t" appears among the student ids and in the names, yet it must only rename the
    // teacher's row and not add a student row.
    QTest::newRow("teacher's own name, not a student")
        << QStringList{QStringLiteral("t")} << Names{{QStringLiteral("t"), QStringLiteral("王老师")}} << qint64(1)
        << QSet<QString>() << QList<RoomMemberInfo>{teacherRow(QStringLiteral("王老师"))};
    // The students come from the names map alone here, since the id list is empty. Id "a" precedes
    // "b" although the map was filled the other way round.
    QTest::newRow("client-id order, not name order")
        << QStringList()
        << Names{{QStringLiteral("b"), QStringLiteral("甲")}, {QStringLiteral("a"), QStringLiteral("乙")}} << qint64(3)
        << QSet<QString>()
        << QList<RoomMemberInfo>{teacherRow(), studentRow(QStringLiteral("a"), QStringLiteral("乙")),
                                 studentRow(QStringLiteral("b"), QStringLiteral("甲"))};
    // The ids from the list and from the names are merged: "c" occurs twice but gets one row, with
    // the generic name because no name is known for it. A count of 9 adds no placeholders once a
    // student is known.
    QTest::newRow("known only by id, once, scored")
        << QStringList{QStringLiteral("c"), QStringLiteral("c"), QStringLiteral("a")}
        << Names{{QStringLiteral("a"), QStringLiteral("小红")}} << qint64(9) << QSet<QString>{QStringLiteral("c")}
        << QList<RoomMemberInfo>{teacherRow(), studentRow(QStringLiteral("a"), QStringLiteral("小红")),
                                 studentRow(QStringLiteral("c"), QStringLiteral("学生"), true)};
}

void TestRoomMemberList::rows()
{
    QFETCH(QStringList, studentIds);
    QFETCH(Names, names);
    QFETCH(qint64, memberCount);
    QFETCH(QSet<QString>, scored);
    QFETCH(QList<RoomMemberInfo>, expected);

    QCOMPARE(
        buildMemberList(studentIds, names, true, memberCount, scored, QStringLiteral("t"), WhiteboardRole::teacher),
        expected);
}

// The rows are the teacher plus memberCount - 1 placeholders, held between 0 and 99. Counts of 0
// and -3 would give -1 and -4, so only the teacher stays; 150 would give 149 and is cut to 99,
// which makes 100 rows.
void TestRoomMemberList::placeholderCount_data()
{
    QTest::addColumn<qint64>("memberCount");
    QTest::addColumn<int>("rows");
    QTest::newRow("none online") << qint64(0) << 1;
    QTest::newRow("negative") << qint64(-3) << 1;
    QTest::newRow("capped") << qint64(150) << 100;
}

void TestRoomMemberList::placeholderCount()
{
    QFETCH(qint64, memberCount);
    QFETCH(int, rows);
    const auto list = buildMemberList({}, {}, true, memberCount, {}, QStringLiteral("t"), WhiteboardRole::teacher);
    QCOMPARE(list.size(), rows);
    // In a list of one row the last row is the teacher; in the capped list it is placeholder 99.
    QCOMPARE(list.last().displayName, rows == 100 ? QStringLiteral("学生 99") : QStringLiteral("我（教师）"));
}

void TestRoomMemberList::emptyForStudents()
{
    // A known student and a count of 3 would fill a teacher's list, so the empty result comes from
    // the caller not being the teacher.
    QVERIFY(buildMemberList({QStringLiteral("a")}, {}, false, 3, {}, QStringLiteral("s"), WhiteboardRole::student)
                .isEmpty());
}

QTEST_APPLESS_MAIN(TestRoomMemberList)
#include "test_room_member_list.moc"
