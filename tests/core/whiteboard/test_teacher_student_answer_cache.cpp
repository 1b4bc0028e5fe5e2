/*
 * Tests TeacherStudentAnswerCache directly, without a socket: messages are parsed into envelopes
 * for handleWsMessage, while pages fetched separately go in through applyRestSnapshot. The result
 * of handleWsMessage tells whether a message counted as a change, and a false result can still
 * mean that the content was replaced, so the tests check both. Revisions are kept per student and
 * page. The current page and the list of known students follow rules of their own, which the later
 * tests cover.
 */
#include "core/whiteboard/teacher_student_answer_cache.h"
#include "port_test_rig.h"
#include "wire/json/json_read.h"
#include "wire/records/ws_envelope.h"

#include <QTest>

namespace {

// An incoming message read the way the room connection reads it.
WsEnvelope incoming(const QByteArray &message)
{
    static WsFrameReader reader;
    return reader.read(message);
}

WsEnvelope snapshot(const char *student, int page, int revision, const QList<int> &tags)
{
    return incoming(
        messageJson("student_wb_snapshot",
                    QStringLiteral(R"({"student_client_id":"%1","page_index":%2,"revision":%3,"strokes":%4})")
                        .arg(QLatin1String(student))
                        .arg(page)
                        .arg(revision)
                        .arg(QString::fromUtf8(strokesJson(tags)))
                        .toUtf8()));
}

WsEnvelope clear(const char *student, int page, int revision)
{
    return incoming(messageJson("student_wb_clear",
                                QStringLiteral(R"({"student_client_id":"%1","page_index":%2,"revision":%3})")
                                    .arg(QLatin1String(student))
                                    .arg(page)
                                    .arg(revision)
                                    .toUtf8()));
}

WsEnvelope pageChange(const char *student, int page)
{
    return incoming(messageJson("student_wb_page_change",
                                QStringLiteral(R"({"student_client_id":"%1","page_index":%2})")
                                    .arg(QLatin1String(student))
                                    .arg(page)
                                    .toUtf8()));
}

StudentWhiteboardPageSnapshot restPage(const char *student, int page, int revision, const QList<int> &tags)
{
    json::DocumentParser parser;
    return StudentWhiteboardPageSnapshot{QString::fromLatin1(student), page, revision,
                                         StrokeList::fromJson(parser.parse(strokesJson(tags)).get_array().value())};
}

// Gives the same form as the rig's two-argument version, such as "r2 [2]", but for one student's
// page.
QString cached(const TeacherStudentAnswerCache &cache, const char *student, int page)
{
    QStringList tags;
    for (const int tag : tagsOf(cache.strokesForPage(QString::fromLatin1(student), page)))
        tags.append(QString::number(tag));
    return QStringLiteral("r%1 [%2]")
        .arg(cache.revisionForPage(QString::fromLatin1(student), page))
        .arg(tags.join(QLatin1Char(',')));
}

} // namespace

class TestTeacherStudentAnswerCache : public QObject
{
    Q_OBJECT

private slots:
    // Content is replaced whatever the revision; only newer revisions count as changes.
    void revisionsOrderTheResults()
    {
        TeacherStudentAnswerCache cache;
        QVERIFY(cache.handleWsMessage(snapshot("s1", 0, 3, {1})));
        // Revision 2 is older than the recorded 3, so the result is false, yet the next check
        // finds its strokes and its revision in the cache.
        QVERIFY(!cache.handleWsMessage(snapshot("s1", 0, 2, {2})));
        QCOMPARE(cached(cache, "s1", 0), QStringLiteral("r2 [2]"));
        // The cached revision is 2 at this point and 3 is still not a change, so the comparison is
        // with the recorded 3 and not with the cached value.
        QVERIFY(!cache.handleWsMessage(snapshot("s1", 0, 3, {3})));
        QCOMPARE(cached(cache, "s1", 0), QStringLiteral("r3 [3]"));
        // The recorded revision stayed 3.
        QVERIFY(cache.handleWsMessage(snapshot("s1", 0, 4, {4})));
        // Pages and students are counted apart.
        QVERIFY(cache.handleWsMessage(snapshot("s1", 1, 1, {5})));
        // Revision 1 is new for s2 on page 0 even though s1 has already reached 4 on that page.
        QVERIFY(cache.handleWsMessage(snapshot("s2", 0, 1, {6})));
    }

    void clearThenStaleSnapshot()
    {
        TeacherStudentAnswerCache cache;
        QVERIFY(cache.handleWsMessage(snapshot("s1", 0, 3, {1})));
        // A clear takes part in the revision order like a snapshot: 4 follows 3 and becomes the
        // recorded revision.
        QVERIFY(cache.handleWsMessage(clear("s1", 0, 4)));
        QCOMPARE(cached(cache, "s1", 0), QStringLiteral("r4 []"));
        // An equal revision is not a change, but its strokes refill the cleared page.
        QVERIFY(!cache.handleWsMessage(snapshot("s1", 0, 4, {2})));
        QCOMPARE(cached(cache, "s1", 0), QStringLiteral("r4 [2]"));
        // The repeated clear is no change either, though it empties the page again.
        QVERIFY(!cache.handleWsMessage(clear("s1", 0, 4)));
        QCOMPARE(cached(cache, "s1", 0), QStringLiteral("r4 []"));
        QCOMPARE(cache.currentPageFor(QStringLiteral("s1")), 0);
    }

    void restSnapshotOfEqualOrLowerRevision_data()
    {
        QTest::addColumn<int>("restRevision");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("currentPage");
        // Tells whether a later socket snapshot at revision 4 counts as a change, which shows the
        // revision recorded after the REST page.
        QTest::addColumn<bool>("nextWsRevision4Accepted");

        // An equal revision is enough for a REST page to replace the content, while a socket
        // message needs a higher one to count as a change. Applying it also moves the student's
        // current page to 2.
        QTest::newRow("equal revision applied") << 3 << "r3 [9]" << 2 << true;
        // Revision 2 is below the recorded 3, so the REST page is dropped as a whole: the content
        // stays and the current page remains 0.
        QTest::newRow("lower revision ignored") << 2 << "r3 [1]" << 0 << true;
        // Revision 5 becomes the recorded one, so the socket snapshot at 4 that follows is stale.
        QTest::newRow("higher revision becomes the recorded one") << 5 << "r5 [9]" << 2 << false;
    }

    void restSnapshotOfEqualOrLowerRevision()
    {
        QFETCH(int, restRevision);
        QFETCH(QString, content);
        QFETCH(int, currentPage);
        QFETCH(bool, nextWsRevision4Accepted);

        TeacherStudentAnswerCache cache;
        // Page 2 is used so that a moved current page can be told from the default 0; this
        // snapshot does not move it by itself.
        QVERIFY(cache.handleWsMessage(snapshot("s1", 2, 3, {1})));
        cache.applyRestSnapshot(restPage("s1", 2, restRevision, {9}));
        QCOMPARE(cached(cache, "s1", 2), content);
        QCOMPARE(cache.currentPageFor(QStringLiteral("s1")), currentPage);
        QCOMPARE(cache.handleWsMessage(snapshot("s1", 2, 4, {2})), nextWsRevision4Accepted);
    }

    void restSnapshotOfAnUnknownStudentIsCached()
    {
        TeacherStudentAnswerCache cache;
        // Even an empty page at revision 0 makes the student known and sets the current page.
        cache.applyRestSnapshot(restPage("s9", 1, 0, {}));
        QCOMPARE(cache.knownStudentIds(), QStringList{"s9"});
        QCOMPARE(cache.currentPageFor(QStringLiteral("s9")), 1);
        // The REST page recorded revision 0, so a clear at 0 is not newer.
        QVERIFY(!cache.handleWsMessage(clear("s9", 1, 0)));
    }

    void pageChangesAndKnownStudents()
    {
        TeacherStudentAnswerCache cache;
        QVERIFY(cache.handleWsMessage(pageChange("s1", 2)));
        // Repeating the same page still counts as a change; the result does not depend on where
        // the student already was.
        QVERIFY(cache.handleWsMessage(pageChange("s1", 2)));
        QCOMPARE(cache.currentPageFor(QStringLiteral("s1")), 2);
        // A page change alone does not make a student known; that takes content.
        QVERIFY(cache.knownStudentIds().isEmpty());

        QVERIFY(cache.handleWsMessage(snapshot("s2", 0, 1, {1})));
        // A clear counts as content, so s1 becomes known without having sent a snapshot.
        QVERIFY(cache.handleWsMessage(clear("s1", 5, 1)));
        QVERIFY(cache.handleWsMessage(snapshot("s2", 1, 1, {1})));
        // The order is that of first content, not of first contact: s1 changed page earlier but
        // comes second. The second snapshot from s2 does not list it twice.
        QCOMPARE(cache.knownStudentIds(), (QStringList{"s2", "s1"}));
        // Content messages never move a student's page.
        QCOMPARE(cache.currentPageFor(QStringLiteral("s1")), 2);
        QCOMPARE(cache.currentPageFor(QStringLiteral("s2")), 0);
    }

    void messagesThatChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("message");

        QTest::newRow("other type") << messageJson("wb_snapshot", R"({"student_client_id":"s1","revision":1})");
        QTest::newRow("snapshot without student")
            << messageJson("student_wb_snapshot", R"({"revision":1,"strokes":[]})");
        QTest::newRow("clear without student") << messageJson("student_wb_clear", R"({"revision":1})");
        QTest::newRow("page change without student") << messageJson("student_wb_page_change", R"({"page_index":1})");
        QTest::newRow("student of the wrong kind")
            << messageJson("student_wb_page_change", R"({"student_client_id":1})");
        // A revision given as text is not converted to a number, so the whole message is dropped.
        QTest::newRow("text revision") << messageJson("student_wb_snapshot",
                                                      R"({"student_client_id":"s1","revision":"1"})");
        // One bad stroke drops the message together with its revision; the snapshot at revision 1
        // in the test body still counts as new.
        QTest::newRow("stroke that is not an object")
            << messageJson("student_wb_snapshot", R"({"student_client_id":"s1","revision":1,"strokes":[1]})");
        // 1.0 is rejected although its value is whole: the page index has to be written as an
        // integer.
        QTest::newRow("real page index") << messageJson("student_wb_page_change",
                                                        R"({"student_client_id":"s1","page_index":1.0})");
    }

    void messagesThatChangeNothing()
    {
        QFETCH(QByteArray, message);
        TeacherStudentAnswerCache cache;
        // False alone would also fit a stale message, so the following checks establish that no
        // student, page or content was stored.
        QVERIFY(!cache.handleWsMessage(incoming(message)));
        QVERIFY(cache.knownStudentIds().isEmpty());
        QCOMPARE(cache.currentPageFor(QStringLiteral("s1")), 0);
        QCOMPARE(cached(cache, "s1", 0), QStringLiteral("r0 []"));
        // Later messages are handled normally.
        QVERIFY(cache.handleWsMessage(snapshot("s1", 0, 1, {1})));
    }

    void absentPageAndRevisionCountAsZero()
    {
        TeacherStudentAnswerCache cache;
        // The first snapshot of a page is a change even at revision 0, which is what the missing
        // field reads as.
        QVERIFY(cache.handleWsMessage(incoming(messageJson("student_wb_snapshot", R"({"student_client_id":"s1"})"))));
        // Revision 0 is now recorded for page 0, so a clear that also reads as 0 is no change.
        QVERIFY(!cache.handleWsMessage(incoming(messageJson("student_wb_clear", R"({"student_client_id":"s1"})"))));
        QCOMPARE(cache.knownStudentIds(), QStringList{"s1"});
    }

    void joinedStudentQuestions()
    {
        TeacherStudentAnswerCache cache;
        // Puts s1 on a page other than the default, so that a reset by the joined list would show.
        QVERIFY(cache.handleWsMessage(pageChange("s1", 3)));
        json::DocumentParser parser;
        // The list mixes two usable entries with a number, an object without an id and one whose
        // id is a number; the call has to get through all of them.
        cache.applyJoinedStudentQuestions(
            parser
                .parse(
                    R"([{"student_client_id":"s1"},{"student_client_id":"s2","answer":"A"},7,{"name":"x"},{"student_client_id":5}])")
                .get_array()
                .value());
        // Being listed again does not reset the page: s1 stays on 3.
        QCOMPARE(cache.currentPageFor(QStringLiteral("s1")), 3);
        QCOMPARE(cache.currentPageFor(QStringLiteral("s2")), 0);
        // The joined list brings no whiteboard content, so neither student becomes known, not even
        // s2 with its answer.
        QVERIFY(cache.knownStudentIds().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTeacherStudentAnswerCache)
#include "test_teacher_student_answer_cache.moc"
