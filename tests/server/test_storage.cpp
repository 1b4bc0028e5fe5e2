#include "boards/board_repository.h"
#include "rooms/room_repository.h"
#include "rooms/room_service.h"
#include "storage/database.h"
#include "storage/postgres_connection.h"
#include "storage/sql_dialect.h"
#include "support/test_database.h"
#include "whiteboard_rooms/board_room_repository.h"
#include "whiteboard_rooms/board_scene.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace server;

namespace {

const QString kBoard = QStringLiteral("board-1");

// Two connections to one fresh database, as two server processes sharing it
// have, and a room stored through the first.
class SharedDatabase
{
public:
    SharedDatabase()
        : m_first(location())
        , m_second(location())
    {
        RoomRepository rooms(m_first);
        m_roomId = RoomService(rooms, RoomSettings{}).createRoom().roomId;
    }

    DatabaseLocation location() const
    {
        return DatabaseLocation::fromOption(m_testDatabase.connection(),
                                            m_directory.filePath(QStringLiteral("server.sqlite")));
    }
    Database &first() { return m_first; }
    Database &second() { return m_second; }
    const QString &roomId() const { return m_roomId; }
    bool isPostgres() const { return m_testDatabase.isPostgres(); }

private:
    QTemporaryDir m_directory;
    TestDatabase m_testDatabase;
    Database m_first;
    Database m_second;
    QString m_roomId;
};

PreparedOp strokeOp(const BoardScene &scene, const QString &id)
{
    return scene.prepare(
        id, QStringLiteral("u1"),
        AddOp{std::make_shared<const BoardElement>(BoardElement{
            id, QStringLiteral("u1"), 0, StrokeShape{{{1.5, 2.5}, {3.0, 4.0}}, 4.0, BoardColour(0xFF1E88E5U)}})});
}

template<typename Write>
bool isStale(Write write)
{
    try {
        write();
    } catch (const StaleWrite &) {
        return true;
    }
    return false;
}

} // namespace

class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    // Each connection holds a scene loaded before the other wrote, as a
    // process does: the database hands a sequence number out once, so the
    // second write of the same one is refused and nothing of it is stored.
    void aBoardSequenceNumberIsHandedOutOnce()
    {
        SharedDatabase shared;
        BoardRoomRepository firstBoards(shared.first());
        BoardRoomRepository secondBoards(shared.second());
        BoardScene firstScene(firstBoards.load(kBoard));
        const BoardScene secondScene(secondBoards.load(kBoard));

        const PreparedOp first = strokeOp(firstScene, QStringLiteral("u1:a:1"));
        firstBoards.storeOp(shared.roomId(), kBoard, first);
        firstScene.apply(first);
        QCOMPARE(first.op.seq, 1);
        QVERIFY(isStale([&] { secondBoards.storeOp(shared.roomId(), kBoard, strokeOp(secondScene, "u1:b:1")); }));
        QVERIFY(isStale([&] { secondBoards.storeReset(shared.roomId(), kBoard, 1, {}); }));

        // Reloaded, the second connection goes on after the first's write.
        const BoardScene reloaded(secondBoards.load(kBoard));
        const PreparedOp next = strokeOp(reloaded, QStringLiteral("u1:b:1"));
        QCOMPARE(next.op.seq, 2);
        secondBoards.storeOp(shared.roomId(), kBoard, next);
        QVERIFY(isStale([&] { firstBoards.storeOp(shared.roomId(), kBoard, strokeOp(firstScene, "u1:a:2")); }));
        const StoredBoard stored = firstBoards.load(kBoard);
        QCOMPARE(stored.ops.size(), 2);
        QCOMPARE(stored.ops[0].id, QStringLiteral("u1:a:1"));
        QCOMPARE(stored.ops[1].id, QStringLiteral("u1:b:1"));
    }

    // A page's revision is the stored one plus one, counted in the database:
    // a write expecting another is refused and leaves the page as it was.
    void aPageRevisionIsHandedOutOnce_data()
    {
        QTest::addColumn<bool>("lecture");
        QTest::newRow("lecture page") << true;
        QTest::newRow("answer page") << false;
    }
    void aPageRevisionIsHandedOutOnce()
    {
        QFETCH(bool, lecture);
        SharedDatabase shared;
        RoomRepository rooms(shared.first());
        const QString owner = lecture
            ? shared.roomId()
            : RoomService(rooms, RoomSettings{}).joinRoom(rooms.findRoom(shared.roomId())->code, QString()).clientId;
        BoardRepository firstBoards(shared.first());
        BoardRepository secondBoards(shared.second());
        const auto store = [&](BoardRepository &boards, qint64 revision, const char *strokes) {
            const BoardPage page{0, revision, QByteArray(strokes)};
            lecture ? boards.storeLecturePage(owner, page) : boards.storeAnswerPage(owner, page);
        };
        const auto stored = [&] {
            return lecture ? firstBoards.lecturePage(owner, 0) : firstBoards.answerPage(owner, 0);
        };

        store(firstBoards, 1, "[1]");
        QVERIFY(isStale([&] { store(secondBoards, 1, "[2]"); }));
        QVERIFY(isStale([&] { store(secondBoards, 3, "[3]"); }));
        QCOMPARE(stored()->strokesJson, QByteArray("[1]"));
        store(secondBoards, 2, "[2]");
        QCOMPARE(stored()->revision, 2);
        QCOMPARE(stored()->strokesJson, QByteArray("[2]"));
    }

    // A database written before the version table and the sequence table
    // (SQLite's user_version 7) is brought up with each board's sequence
    // number taken from what it stored.
    void anOlderSqliteDatabaseKeepsItsBoardsSequence()
    {
        SharedDatabase shared;
        if (shared.isPostgres())
            QSKIP("only SQLite databases come from before the version table");
        BoardRoomRepository boards(shared.first());
        BoardScene scene(boards.load(kBoard));
        for (const char *id : {"u1:a:1", "u1:a:2"}) {
            const PreparedOp prepared = strokeOp(scene, QString::fromLatin1(id));
            boards.storeOp(shared.roomId(), kBoard, prepared);
            scene.apply(prepared);
        }
        shared.first().transaction([&] {
            for (const char *statement : {"DROP TABLE schema_version", "DROP TABLE room_leases",
                                          "DROP TABLE board_sequences", "PRAGMA user_version = 7"}) {
                QSqlQuery query = shared.first().prepare(QString::fromLatin1(statement));
                Database::exec(query, "making the database an older one");
            }
        });

        Database reopened(shared.location());
        QSqlQuery version = reopened.prepare(QStringLiteral("SELECT version FROM schema_version"));
        Database::exec(version, "reading the version");
        QVERIFY(version.next());
        QCOMPARE(version.value(0).toInt(), Database::schemaVersion());
        BoardRoomRepository reopenedBoards(reopened);
        QVERIFY(isStale([&] { reopenedBoards.storeOp(shared.roomId(), kBoard, strokeOp(BoardScene({}), "u1:b:1")); }));
        reopenedBoards.storeOp(shared.roomId(), kBoard, strokeOp(scene, QStringLiteral("u1:a:3")));
    }

    // A statement kept for reuse is finished after each use: a lookup that
    // read one row of its result holds no read snapshot afterwards, so the
    // log can be copied and reset.
    void aReusedStatementLetsGoOfItsRowsAfterUse()
    {
        SharedDatabase shared;
        if (shared.isPostgres())
            QSKIP("a read snapshot that holds the log back is SQLite's");
        BoardRoomRepository boards(shared.first());
        boards.storeReset(shared.roomId(), kBoard, 1, {{QStringLiteral("u1:a:1"), 1}});
        QCOMPARE(boards.foldedSeq(kBoard, QStringLiteral("u1:a:1")), std::optional<qint64>(1));

        QSqlQuery checkpoint = shared.second().prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        Database::exec(checkpoint, "copying the log");
        QVERIFY(checkpoint.next());
        QCOMPARE(checkpoint.value(0).toInt(), 0); // not kept from resetting the log by a reader
        QCOMPARE(boards.foldedSeq(kBoard, QStringLiteral("u1:a:1")), std::optional<qint64>(1));
    }

    // A statement already in use (a use within another use of it) is
    // prepared apart for the inner use: neither sees the other's values.
    void aStatementInUseIsNotLentTwice()
    {
        SharedDatabase shared;
        const QString statement = QStringLiteral("SELECT CAST(? AS INTEGER) + 1");
        StatementCache::Use outer = shared.first().prepareReused(statement);
        outer.query().addBindValue(1);
        Database::exec(outer.query(), "adding");
        {
            StatementCache::Use inner = shared.first().prepareReused(statement);
            QVERIFY(&inner.query() != &outer.query());
            inner.query().addBindValue(10);
            Database::exec(inner.query(), "adding");
            QVERIFY(inner.query().next());
            QCOMPARE(inner.query().value(0).toInt(), 11);
        }
        QVERIFY(outer.query().next());
        QCOMPARE(outer.query().value(0).toInt(), 2);
    }

    // Reused statements belong to their connection: once a lost PostgreSQL
    // connection is opened again, writes prepare them anew there.
    void reusedStatementsArePreparedAgainOnANewConnection()
    {
        SharedDatabase shared;
        if (!shared.isPostgres())
            QSKIP("only a PostgreSQL connection is opened again");
        BoardRoomRepository boards(shared.first());
        BoardScene scene(boards.load(kBoard));
        const auto write = [&](const char *id) {
            const PreparedOp prepared = strokeOp(scene, QString::fromLatin1(id));
            boards.storeOp(shared.roomId(), kBoard, prepared);
            scene.apply(prepared);
        };
        write("u1:a:1");
        const QVariant backend = [&] {
            QSqlQuery query = shared.first().prepare(QStringLiteral("SELECT pg_backend_pid()"));
            Database::exec(query, "reading the backend");
            return query.next() ? query.value(0) : QVariant();
        }();
        QVERIFY(backend.isValid());
        QSqlQuery terminate = shared.second().prepare(QStringLiteral("SELECT pg_terminate_backend(?, 10000)"));
        terminate.addBindValue(backend);
        Database::exec(terminate, "ending the first connection");

        bool unavailable = false;
        try {
            write("u1:a:2");
        } catch (const StorageUnavailable &) {
            unavailable = true;
        }
        QVERIFY(unavailable);
        write("u1:a:2");
        write("u1:a:3");
        QCOMPARE(boards.foldedSeq(kBoard, QStringLiteral("u1:a:3")), std::nullopt);
        const StoredBoard stored = boards.load(kBoard);
        QCOMPARE(stored.ops.size(), 3);
        QCOMPARE(stored.ops.last().seq, 3);
    }

    // A refused statement's error names the constraint, never the values of
    // the row (here a member's client id, which is a credential).
    void aStorageErrorQuotesNoStoredValue()
    {
        SharedDatabase shared;
        RoomRepository rooms(shared.first());
        MemberRecord member;
        member.clientId = QStringLiteral("s3cret-client-id");
        member.roomId = shared.roomId();
        member.displayName = QStringLiteral("学生");
        member.keyHash = QStringLiteral("key-hash");
        member.answerBoardUuid = QStringLiteral("board-2");
        rooms.insertMember(member);
        try {
            rooms.transaction([&] { rooms.insertMember(member); });
            QFAIL("a second member with the same client id was stored");
        } catch (const StorageError &error) {
            QVERIFY2(!QString::fromUtf8(error.what()).contains(QLatin1String("s3cret")), error.what());
        }
    }

    void postgresSchemaTextIsTranslated_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("postgres");
        QTest::newRow("column types")
            << QStringLiteral("id INTEGER PRIMARY KEY, n INTEGER NOT NULL, data BLOB, name TEXT")
            << QStringLiteral("id INTEGER PRIMARY KEY, n INTEGER NOT NULL, data BLOB, name TEXT")
            << QStringLiteral("id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, n BIGINT NOT NULL, "
                              "data BYTEA, name TEXT");
        QTest::newRow("insertion order") << QStringLiteral("a TEXT{insertion_order_column}") << QStringLiteral("a TEXT")
                                         << QStringLiteral("a TEXT,\n    insertion_order BIGINT GENERATED ALWAYS "
                                                           "AS IDENTITY");
        QTest::newRow("text to bytes") << QStringLiteral("{text_to_bytes pages strokes}")
                                       << QStringLiteral("UPDATE pages SET strokes = CAST(strokes AS BLOB)")
                                       << QStringLiteral("ALTER TABLE pages ALTER COLUMN strokes TYPE BYTEA USING "
                                                         "convert_to(strokes, 'UTF8')");
    }
    void postgresSchemaTextIsTranslated()
    {
        QFETCH(QString, text);
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        QCOMPARE(SqlDialect(DatabaseLocation::Backend::sqlite).schemaText(text), sqlite);
        QCOMPARE(SqlDialect(DatabaseLocation::Backend::postgresql).schemaText(text), postgres);
    }

    void postgresConnectionsAreReadByLibpq_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("connectOptions");
        QTest::addColumn<QString>("password");
        QTest::newRow("key=value") << QStringLiteral("host=/run/pg dbname=sorvaly user=sorvaly")
                                   << QStringLiteral("user='sorvaly';dbname='sorvaly';host='/run/pg'") << QString();
        QTest::newRow("URI with password")
            << QStringLiteral("postgresql://sorvaly:s3cr%27t@db.school.example:6543/sorvaly?sslmode=require")
            << QStringLiteral("user='sorvaly';dbname='sorvaly';host='db.school.example';port='6543';sslmode='require'")
            << QStringLiteral("s3cr't");
        QTest::newRow("quoted value") << QStringLiteral(R"(dbname='a b\'c')") << QStringLiteral(R"(dbname='a b\'c')")
                                      << QString();
    }
    void postgresConnectionsAreReadByLibpq()
    {
        QFETCH(QString, connection);
        QFETCH(QString, connectOptions);
        QFETCH(QString, password);
        QString problem;
        const std::optional<PostgresConnectionSettings> settings = parsePostgresConnection(connection, &problem);
        QVERIFY2(settings, qPrintable(problem));
        QCOMPARE(settings->connectOptions, connectOptions);
        QCOMPARE(settings->password, password);
    }

    // The reason never quotes the text: it may hold a password.
    void unusablePostgresConnectionsAreRefusedWithoutQuotingThem_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::newRow("no key") << QStringLiteral("s3cret-word");
        QTest::newRow("unknown key") << QStringLiteral("host=h password=s3cret-word colour=blue");
        QTest::newRow("bad URI") << QStringLiteral("postgresql://u:s3cret-word@h/db?colour=blue");
        QTest::newRow("semicolon") << QStringLiteral("host=h dbname='s3cret-word;x'");
    }
    void unusablePostgresConnectionsAreRefusedWithoutQuotingThem()
    {
        QFETCH(QString, connection);
        QString problem;
        QVERIFY(!parsePostgresConnection(connection, &problem));
        QVERIFY(!problem.isEmpty());
        QVERIFY(!problem.contains(QLatin1String("s3cret")));
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "test_storage.moc"
