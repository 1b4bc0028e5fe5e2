/*
 * Tests the room service and its storage directly, without a server or network, along with the
 * cleaning of display names. Fixture builds a service over a fresh database with a clock that
 * reads its now member; tests move that clock and then act, and see expiry either through the
 * action itself or through sweep(). Refusals are thrown as RoomRefusal, which refusalOf() turns
 * into a value to compare. Results are checked through the service's views and through the
 * repository beneath it. The last tests use the database alone and cleanDisplayName(), without a
 * Fixture.
 */
#include "rooms/display_name.h"
#include "rooms/room_repository.h"
#include "rooms/room_service.h"
#include "rooms/secrets.h"
#include "storage/database.h"
#include "support/test_database.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace server;

namespace {

constexpr qint64 kSecondMs = 1000;
constexpr qint64 kMinuteMs = 60 * kSecondMs;
constexpr qint64 kHourMs = 60 * kMinuteMs;

// Takes the last segment: "/api/v0/rooms/<id>/ws/<secret>" gives "<secret>", which
// admitToChannel() expects separately from the room id.
QString secretOf(const QString &wsPath)
{
    return wsPath.section(QLatin1Char('/'), -1);
}

// A room service over a fresh database, with a clock the test moves.
struct Fixture
{
    // Members are built in the order they are declared: the location needs directory and
    // testDatabase, the repository needs database, and the service needs the repository. The clock
    // captures this, so a Fixture must not be copied or moved.
    explicit Fixture(RoomSettings settings = {}, RoomService::CodeSource codes = {})
        : database(
            DatabaseLocation::fromOption(testDatabase.connection(), directory.filePath(QStringLiteral("rooms.sqlite"))))
        , repository(database)
        , rooms(
              repository, settings, [this] { return now; }, std::move(codes))
    {
    }

    // A room whose teacher has connected, so that only idleness ends it.
    CreatedRoom createTaughtRoom()
    {
        const CreatedRoom room = rooms.createRoom();
        // The secret from the room's own path admits the teacher, and this first connection is
        // what counts as claiming the room.
        rooms.admitToChannel(room.roomId, secretOf(room.wsPath), QStringLiteral("teacher-id"), WhiteboardRole::teacher);
        return room;
    }

    // Opens the student's channel.
    ChannelMember connect(const JoinedRoom &student)
    {
        return rooms.admitToChannel(student.roomId, secretOf(student.wsPath), student.clientId,
                                    WhiteboardRole::student);
    }

    // Reads the repository rather than the service, so that tests see which seats are stored.
    QStringList studentIds(const QString &roomId) const
    {
        QStringList ids;
        for (const MemberRecord &student : repository.listStudents(roomId))
            ids.append(student.clientId);
        return ids;
    }

    QTemporaryDir directory;
    // In milliseconds, and read at each call of the clock; tests only ever add to it.
    qint64 now = 1'700'000'000'000;
    TestDatabase testDatabase;
    Database database;
    RoomRepository repository;
    RoomService rooms;
};

// Hands out the given codes in order, then repeats the last one.
RoomService::CodeSource scriptedCodes(QStringList codes)
{
    // std::function copies its callable, so the list is shared to make copies of the source
    // continue one sequence.
    auto remaining = std::make_shared<QStringList>(std::move(codes));
    // The last code is never removed, so first() always has something to return; the list given
    // must not be empty.
    return [remaining] { return remaining->size() > 1 ? remaining->takeFirst() : remaining->first(); };
}

// The reason the action was refused for, or nothing when it succeeded.
std::optional<RoomRefusal::Reason> refusalOf(const std::function<void()> &action)
{
    // Catches RoomRefusal alone; another exception passes through and fails the test.
    try {
        action();
    } catch (const RoomRefusal &refusal) {
        return refusal.reason();
    }
    return std::nullopt;
}

} // namespace

class TestRoomService : public QObject
{
    Q_OBJECT

private slots:
    void createdRoomHasCodeIdAndPrivateTeacherPath()
    {
        Fixture fixture;
        const CreatedRoom room = fixture.rooms.createRoom();

        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(room.code).hasMatch());
        QVERIFY(!QUuid::fromString(room.roomId).isNull());
        // The secret is 64 lowercase hexadecimal digits, which is 32 bytes.
        const QRegularExpression path(QStringLiteral("^/api/v0/rooms/%1/ws/([0-9a-f]{64})$").arg(room.roomId));
        QVERIFY2(path.match(room.wsPath).hasMatch(), qPrintable(room.wsPath));

        // Only a hash of the path's secret is stored.
        const std::optional<RoomRecord> stored = fixture.repository.findRoom(room.roomId);
        QVERIFY(stored);
        QCOMPARE(stored->teacherKeyHash, secrets::sha256Hex(secretOf(room.wsPath)));
        QCOMPARE(stored->status, RoomStatus::open);
    }

    void codeIsNotReusedWhileItsRoomIsOpen()
    {
        // The first room takes "111111". The second draws it again, finds it in use and draws
        // "222222". The remaining "111111" serves the third room, after the first has ended.
        Fixture fixture({},
                        scriptedCodes({QStringLiteral("111111"), QStringLiteral("111111"), QStringLiteral("222222"),
                                       QStringLiteral("111111")}));
        const CreatedRoom first = fixture.rooms.createRoom();
        const CreatedRoom second = fixture.rooms.createRoom();
        QCOMPARE(first.code, QStringLiteral("111111"));
        QCOMPARE(second.code, QStringLiteral("222222"));

        // Once the room has ended its code may serve a new room.
        fixture.rooms.endRoom(first.roomId);
        QCOMPARE(fixture.rooms.createRoom().code, QStringLiteral("111111"));
    }

    void exhaustedCodesRefuseInsteadOfLooping()
    {
        // The source repeats its single code forever, so the second room can never find a free one
        // and creation has to give up.
        Fixture fixture({}, scriptedCodes({QStringLiteral("333333")}));
        fixture.rooms.createRoom();
        QCOMPARE(refusalOf([&] { fixture.rooms.createRoom(); }), std::optional(RoomRefusal::Reason::tooManyOpenRooms));
    }

    void randomCodesAreSixDigitsWithLeadingZerosKept()
    {
        bool sawLeadingZero = false;
        // With evenly spread digits a code starts with 0 one time in ten, so the chance that 2000
        // codes hold none is 0.9 to the power 2000, below 10^-91.
        for (int i = 0; i < 2000; ++i) {
            const QString code = secrets::randomRoomCode();
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch(), qPrintable(code));
            sawLeadingZero = sawLeadingZero || code.startsWith(QLatin1Char('0'));
        }
        QVERIFY(sawLeadingZero);
    }

    void joinsSeatStudentsUpToCapacity()
    {
        RoomSettings settings;
        settings.capacity = 2;
        Fixture fixture(settings);
        const CreatedRoom room = fixture.rooms.createRoom();

        const JoinedRoom first = fixture.rooms.joinRoom(room.code, QStringLiteral("张三"));
        const JoinedRoom second = fixture.rooms.joinRoom(room.code, QStringLiteral("李四"));
        QCOMPARE(first.roomId, room.roomId);
        QCOMPARE(first.code, room.code);
        QVERIFY(!QUuid::fromString(first.clientId).isNull());
        QVERIFY(first.clientId != second.clientId);
        QVERIFY(first.wsPath.startsWith(QStringLiteral("/api/v0/rooms/%1/ws/").arg(room.roomId)));
        // Each member gets a path of its own, the teacher included, since the path carries the
        // secret that admits its holder.
        QVERIFY(first.wsPath != second.wsPath && first.wsPath != room.wsPath);

        QCOMPARE(refusalOf([&] { fixture.rooms.joinRoom(room.code, QString()); }),
                 std::optional(RoomRefusal::Reason::roomFull));
        // The refused join left no seat behind.
        QCOMPARE(fixture.rooms.roomView(room.roomId).students.size(), 2);
    }

    void unknownAndEndedRoomsRefuseJoins()
    {
        Fixture fixture;
        const CreatedRoom room = fixture.rooms.createRoom();
        // Codes are random, so the test first makes sure that the code it calls unknown is not the
        // one this room was given.
        const QString unknownCode = room.code == QLatin1String("000000") ? QStringLiteral("000001")
                                                                         : QStringLiteral("000000");
        QCOMPARE(refusalOf([&] { fixture.rooms.joinRoom(unknownCode, QString()); }),
                 std::optional(RoomRefusal::Reason::roomNotFound));

        fixture.rooms.endRoom(room.roomId);
        QCOMPARE(refusalOf([&] { fixture.rooms.joinRoom(room.code, QString()); }),
                 std::optional(RoomRefusal::Reason::roomNotFound));
        // An ended room can no longer be joined by code but is still found by id until retention
        // deletes it.
        QCOMPARE(fixture.rooms.roomView(room.roomId).room.status, RoomStatus::ended);
        QCOMPARE(refusalOf([&] { fixture.rooms.roomView(QStringLiteral("no-such-room")); }),
                 std::optional(RoomRefusal::Reason::roomNotFound));
    }

    void idleRoomsExpireAndAreDeletedAfterRetention()
    {
        RoomSettings settings;
        settings.idleTimeout = std::chrono::hours(12);
        settings.endedRoomRetention = std::chrono::hours(24);
        Fixture fixture(settings);
        const CreatedRoom active = fixture.createTaughtRoom();
        const CreatedRoom idle = fixture.createTaughtRoom();

        // Hour 11: the join below renews the active room, while the idle one was last active at
        // hour 0.
        fixture.now += 11 * kHourMs;
        fixture.rooms.joinRoom(active.code, QString()); // activity keeps the room open
        // Hour 13: the idle room is 13 hours without activity, past the limit of 12, and the
        // active one only 2.
        fixture.now += 2 * kHourMs;

        // No sweep has run yet; the join itself finds the room expired and ends it.
        QCOMPARE(refusalOf([&] { fixture.rooms.joinRoom(idle.code, QString()); }),
                 std::optional(RoomRefusal::Reason::roomNotFound));
        QCOMPARE(fixture.rooms.roomView(idle.roomId).room.status, RoomStatus::ended);
        QCOMPARE(fixture.rooms.roomView(active.roomId).room.status, RoomStatus::open);

        // Hour 38: the idle room was ended at hour 13, 25 hours ago, so it is past the 24 hours of
        // retention and the sweep deletes it.
        fixture.now += 25 * kHourMs;
        fixture.rooms.sweep();
        QCOMPARE(refusalOf([&] { fixture.rooms.roomView(idle.roomId); }),
                 std::optional(RoomRefusal::Reason::roomNotFound));
        // The active room went idle meanwhile: the sweep ended it, retention keeps it for now.
        QCOMPARE(fixture.rooms.roomView(active.roomId).room.status, RoomStatus::ended);
    }

    void openRoomsAreCapped()
    {
        RoomSettings settings;
        settings.maxOpenRooms = 2;
        Fixture fixture(settings);
        const CreatedRoom first = fixture.rooms.createRoom();
        fixture.rooms.createRoom();
        QCOMPARE(refusalOf([&] { fixture.rooms.createRoom(); }), std::optional(RoomRefusal::Reason::tooManyOpenRooms));

        // Ended rooms do not count towards the cap, so ending one makes space for the next.
        fixture.rooms.endRoom(first.roomId);
        fixture.rooms.createRoom();
    }

    void seatsNotClaimedInTimeAreReleased()
    {
        RoomSettings settings;
        settings.capacity = 2;
        settings.seatClaimTimeout = std::chrono::seconds(60);
        Fixture fixture(settings);
        const CreatedRoom room = fixture.createTaughtRoom();
        const JoinedRoom connected = fixture.rooms.joinRoom(room.code, QStringLiteral("在线"));
        // joinRoom() only reserves a seat; opening the channel claims it and frees it from the
        // timeout.
        fixture.connect(connected);
        const JoinedRoom absent = fixture.rooms.joinRoom(room.code, QStringLiteral("未连接"));

        // Exactly at the timeout the seat is still held: it has to be older than 60 seconds to be
        // released.
        fixture.now += 60 * kSecondMs;
        QCOMPARE(refusalOf([&] { fixture.rooms.joinRoom(room.code, QString()); }),
                 std::optional(RoomRefusal::Reason::roomFull));

        // Past the timeout the unclaimed seat is released by the join that needs it.
        fixture.now += kSecondMs;
        const JoinedRoom late = fixture.rooms.joinRoom(room.code, QString());
        QCOMPARE(fixture.studentIds(room.roomId), (QStringList{connected.clientId, late.clientId}));
        // The released student's path no longer admits it, even though it was issued properly.
        QCOMPARE(refusalOf([&] { fixture.connect(absent); }), std::optional(RoomRefusal::Reason::notMember));

        // The sweep releases seats too; a student that connected once keeps its seat.
        fixture.now += 10 * kMinuteMs;
        // The second seat is now 10 minutes old and unclaimed, so its student is refused even
        // before the sweep removes the seat.
        QCOMPARE(refusalOf([&] { fixture.connect(late); }), std::optional(RoomRefusal::Reason::notMember));
        fixture.rooms.sweep();
        QCOMPARE(fixture.studentIds(room.roomId), QStringList{connected.clientId});
        // Connecting again with the same id and path works, because the claimed seat outlives the
        // time away.
        QCOMPARE(fixture.connect(connected).clientId, connected.clientId);
    }

    void roomsNoTeacherConnectedToExpireWithinMinutes()
    {
        RoomSettings settings;
        settings.unclaimedRoomTimeout = std::chrono::minutes(10);
        Fixture fixture(settings);
        QStringList announced;
        fixture.rooms.addRoomEndedListener([&](const QString &roomId) { announced.append(roomId); });
        const CreatedRoom taught = fixture.createTaughtRoom();
        const CreatedRoom swept = fixture.rooms.createRoom();
        // Sets the two unclaimed rooms five minutes apart, so that they expire at different
        // moments.
        fixture.now += 5 * kMinuteMs;
        const CreatedRoom latecomer = fixture.rooms.createRoom();

        // The older unclaimed room is exactly 10 minutes old, which does not yet count as expired.
        fixture.now += 5 * kMinuteMs;
        fixture.rooms.sweep();
        QVERIFY(announced.isEmpty());

        // At 10 minutes and 1 second the older room goes, while the latecomer is only 5 minutes
        // and 1 second old.
        fixture.now += kSecondMs;
        fixture.rooms.sweep();
        QCOMPARE(announced, QStringList{swept.roomId});
        // The latecomer's room is now 10 minutes and 1 second old and no sweep has run since.
        fixture.now += 5 * kMinuteMs;
        // Between sweeps the teacher's first connection finds the room expired all the same.
        QCOMPARE(refusalOf([&] {
                     fixture.rooms.admitToChannel(latecomer.roomId, secretOf(latecomer.wsPath), QStringLiteral("t"),
                                                  WhiteboardRole::teacher);
                 }),
                 std::optional(RoomRefusal::Reason::roomNotFound));
        // The refused admission also ended the room and announced it, just as the sweep does.
        QCOMPARE(announced, (QStringList{swept.roomId, latecomer.roomId}));
        // Just as old as the swept room, but its teacher has connected, so the short timeout does
        // not apply.
        QCOMPARE(fixture.rooms.roomView(taught.roomId).room.status, RoomStatus::open);
    }

    void openRoomsAreCappedPerAddress()
    {
        RoomSettings settings;
        // Both caps come into play: the stranger reaches 2 first, and two more rooms bring the
        // total to 4.
        settings.maxOpenRooms = 4;
        settings.maxOpenRoomsPerAddress = 2;
        Fixture fixture(settings);
        // From the range reserved for documentation, used here only as text.
        const QString stranger = QStringLiteral("192.0.2.7");
        const CreatedRoom first = fixture.rooms.createRoom(stranger);
        fixture.rooms.createRoom(stranger);
        QCOMPARE(refusalOf([&] { fixture.rooms.createRoom(stranger); }),
                 std::optional(RoomRefusal::Reason::tooManyRoomsFromAddress));
        // Other addresses, and rooms of no known address, are still welcome.
        fixture.rooms.createRoom(QStringLiteral("192.0.2.8"));
        fixture.rooms.createRoom();

        // Only a keyed hash of the address is stored, and only while the room is open.
        const std::optional<QString> stored = fixture.repository.findRoom(first.roomId)->creatorAddressHash;
        QVERIFY(stored);
        QVERIFY(*stored != secrets::sha256Hex(stranger) && !stored->contains(stranger));
        fixture.rooms.endRoom(first.roomId);
        QCOMPARE(fixture.repository.findRoom(first.roomId)->creatorAddressHash, std::nullopt);
        // Ending the first room left the stranger with 1 and the server with 3, so this one fits
        // and brings the total back to 4.
        fixture.rooms.createRoom(stranger);
        // The total cap holds as before.
        QCOMPARE(refusalOf([&] { fixture.rooms.createRoom(QStringLiteral("192.0.2.9")); }),
                 std::optional(RoomRefusal::Reason::tooManyOpenRooms));
    }

    void channelActivityKeepsRoomsOpen()
    {
        RoomSettings settings;
        settings.idleTimeout = std::chrono::hours(12);
        Fixture fixture(settings);
        const CreatedRoom room = fixture.createTaughtRoom();

        fixture.now += 11 * kHourMs;
        fixture.rooms.recordChannelActivity(room.roomId);
        // 13 hours after creation but 2 hours after the recorded activity, so the room survives
        // the sweep.
        fixture.now += 2 * kHourMs;
        fixture.rooms.sweep();
        QCOMPARE(fixture.repository.findRoom(room.roomId)->status, RoomStatus::open);

        // Activity within a minute of the stored one is not written again.
        fixture.rooms.recordChannelActivity(room.roomId);
        fixture.now += 30 * kSecondMs;
        fixture.rooms.recordChannelActivity(room.roomId);
        // Still the time of the first of the two calls: the one 30 seconds later was skipped,
        // which spares a database write for frequent events.
        QCOMPARE(fixture.repository.findRoom(room.roomId)->lastActiveAt, fixture.now - 30 * kSecondMs);

        // Longer than the 12 hours allowed, even counted from the latest activity, so the sweep
        // ends the room.
        fixture.now += 13 * kHourMs;
        fixture.rooms.sweep();
        QCOMPARE(fixture.repository.findRoom(room.roomId)->status, RoomStatus::ended);
    }

    void teacherBindingStoresOnlyAHash()
    {
        Fixture fixture;
        const CreatedRoom room = fixture.rooms.createRoom();
        const QString teacherId = QStringLiteral("teacher-client-id");
        // The first teacher to connect binds its client id to the room; the connection is compared
        // with that hash from then on.
        const ChannelMember admitted = fixture.rooms.admitToChannel(room.roomId, secretOf(room.wsPath), teacherId,
                                                                    WhiteboardRole::teacher);
        QCOMPARE(admitted.role, WhiteboardRole::teacher);
        QCOMPARE(fixture.repository.findRoom(room.roomId)->teacherClientIdHash,
                 std::optional(secrets::sha256Hex(teacherId)));
        // The right secret is not enough once a teacher is bound: a different client id is
        // refused.
        QCOMPARE(refusalOf([&] {
                     fixture.rooms.admitToChannel(room.roomId, secretOf(room.wsPath), teacherId + QLatin1Char('x'),
                                                  WhiteboardRole::teacher);
                 }),
                 std::optional(RoomRefusal::Reason::notMember));
    }

    void roomEndIsAnnouncedOnceWhetherEndedOrExpired()
    {
        Fixture fixture;
        QStringList announced;
        fixture.rooms.addRoomEndedListener([&](const QString &roomId) { announced.append(roomId); });
        const CreatedRoom ended = fixture.rooms.createRoom();
        const CreatedRoom idle = fixture.rooms.createRoom();

        fixture.rooms.endRoom(ended.roomId);
        // Ending a room that has already ended does nothing and is not announced a second time.
        fixture.rooms.endRoom(ended.roomId);
        QCOMPARE(announced, QStringList{ended.roomId});

        // Under the default settings 13 hours are enough to expire a room, whether or not a
        // teacher ever connected.
        fixture.now += 13 * kHourMs;
        QCOMPARE(refusalOf([&] {
                     fixture.rooms.admitToChannel(idle.roomId, secretOf(idle.wsPath), QStringLiteral("t"),
                                                  WhiteboardRole::teacher);
                 }),
                 std::optional(RoomRefusal::Reason::roomNotFound));
        QCOMPARE(announced, (QStringList{ended.roomId, idle.roomId}));

        // Expiry found by the sweep is announced the same way.
        const CreatedRoom swept = fixture.createTaughtRoom();
        fixture.now += 13 * kHourMs;
        fixture.rooms.sweep();
        // The second sweep finds the room already ended, so the listener is not called again.
        fixture.rooms.sweep();
        QCOMPARE(announced, (QStringList{ended.roomId, idle.roomId, swept.roomId}));
    }

    void purgeDeletesTheRoomAndItsMembers()
    {
        Fixture fixture;
        const CreatedRoom room = fixture.rooms.createRoom();
        fixture.rooms.joinRoom(room.code, QString());

        bool deleted = false;
        // The deletion runs inside a transaction and its result is carried out through the
        // captured variable.
        fixture.repository.transaction([&] { deleted = fixture.repository.deleteRoomByCode(room.code); });
        QVERIFY(deleted);
        QVERIFY(!fixture.repository.findRoom(room.roomId));
        // The joined student's record has gone together with the room.
        QCOMPARE(fixture.repository.countStudents(room.roomId), 0);
    }

    void reopenedDatabaseKeepsRooms()
    {
        QTemporaryDir directory;
        const TestDatabase testDatabase;
        const QString path = directory.filePath(QStringLiteral("rooms.sqlite"));
        const DatabaseLocation location = DatabaseLocation::fromOption(testDatabase.connection(), path);
        // Declared outside the block, since its code and id are compared after the first database
        // has closed.
        CreatedRoom room;
        {
            // The block closes the database and destroys its repository before the same location
            // is opened again, while testDatabase and directory live through both.
            Database database(location);
            RoomRepository repository(database);
            room = RoomService(repository, {}).createRoom();
        }
        Database database(location);
        RoomRepository repository(database);
        RoomService rooms(repository, {});
        QCOMPARE(rooms.joinRoom(room.code, QString()).roomId, room.roomId);
        // Only SQLite keeps the rooms in a file at this path, so its permissions are checked there
        // alone.
        if (!testDatabase.isPostgres()) {
            // Masks out the read bits of group and others and expects none: the file is readable
            // by its owner only.
            QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
        }
    }

    // The log is copied into the database file while the connection stays
    // open and far below the connection's own checkpoint bound (40 MB).
    void logReachesTheFileWhileOpen()
    {
        if (TestDatabase().isPostgres())
            QSKIP("SQLite's write-ahead log only");
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("rooms.sqlite"));
        Database database(DatabaseLocation::sqlite(path));
        // 2 MB, far under the 40 MB at which the connection would copy the log by itself, so a
        // grown file shows that the copy came from elsewhere.
        constexpr qint64 kWritten = 2 * 1024 * 1024;
        // Table and row are committed together; the wait for the file to grow starts after the
        // commit.
        database.transaction([&] {
            QSqlQuery create = database.prepare(QStringLiteral("CREATE TABLE scratch (data BLOB NOT NULL)"));
            Database::exec(create, "creating the scratch table");
            QSqlQuery insert = database.prepare(QStringLiteral("INSERT INTO scratch (data) VALUES (?)"));
            insert.addBindValue(QByteArray(kWritten, 'x'));
            Database::exec(insert, "writing the scratch row");
        });
        // Polls and runs the event loop meanwhile, because the copy happens some time after the
        // commit and not within it.
        QTRY_VERIFY(QFileInfo(path).size() >= kWritten);
        // The row is read back over the same connection, to show that copying the log left the
        // data intact and the connection usable.
        QSqlQuery read = database.prepare(QStringLiteral("SELECT length(data) FROM scratch"));
        Database::exec(read, "reading the scratch row");
        QVERIFY(read.next());
        QCOMPARE(read.value(0).toLongLong(), kWritten);
    }

    void displayNameIsCleaned_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");

        QTest::newRow("plain") << QStringLiteral("张三") << QStringLiteral("张三");
        QTest::newRow("trimmed") << QStringLiteral("  李四 \t") << QStringLiteral("李四");
        // A name with nothing left after cleaning becomes the default "学生", so the result is never
        // empty.
        QTest::newRow("empty") << QString() << QStringLiteral("学生");
        // The ideographic space U+3000 is trimmed like an ordinary blank.
        QTest::newRow("blank") << QStringLiteral(" \u3000 ") << QStringLiteral("学生");
        // Control characters are removed wherever they stand, not replaced, so the two parts close
        // up. The literal keeps its trailing null character because QStringLiteral takes the
        // length from the array.
        QTest::newRow("control characters") << QStringLiteral("王\n五\u0007\u0000") << QStringLiteral("王五");
        // Marks that change the text direction are invisible but would reorder the text around the
        // name, so they are dropped too.
        QTest::newRow("bidi override") << QStringLiteral("\u202Eabc\u202C\u2066d\u2069\u200F")
                                       << QStringLiteral("abcd");
        QTest::newRow("only controls") << QStringLiteral("\u202E\u0001") << QStringLiteral("学生");
        QTest::newRow("32 kept") << QString(32, QLatin1Char('a')) << QString(32, QLatin1Char('a'));
        // The limit is 32 characters, and a longer name is cut rather than refused.
        QTest::newRow("33 truncated") << QString(33, QLatin1Char('b')) << QString(32, QLatin1Char('b'));
        // 3 blanks and 32 letters make 35 characters; trimming comes first, so no letter is lost.
        QTest::newRow("counted after trimming")
            << QStringLiteral("   ") + QString(32, QLatin1Char('c')) << QString(32, QLatin1Char('c'));
        // 31 letters, a blank and "e" make 33 characters. The cut to 32 leaves the blank at the
        // end, and trimming again leaves 31.
        QTest::newRow("truncation trims again")
            << QString(31, QLatin1Char('d')) + QStringLiteral(" e") << QString(31, QLatin1Char('d'));
        // 33 emoji: 66 UTF-16 units; truncation keeps 32 whole characters.
        QString emoji;
        for (int i = 0; i < 33; ++i)
            emoji += QStringLiteral("😀");
        // Each emoji takes two units, so 32 characters are 64 units; cutting at 32 units would
        // have kept only 16 of them.
        QTest::newRow("surrogate pairs kept whole") << emoji << emoji.left(64);
        // Half a surrogate pair is not a valid character, so it becomes U+FFFD and the rest of the
        // name is kept.
        QTest::newRow("lone surrogate replaced")
            << QString(QChar(0xD800)) + QStringLiteral("x") << QStringLiteral("\uFFFDx");
    }

    void displayNameIsCleaned()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        QCOMPARE(cleanDisplayName(given), stored);
    }
};

QTEST_GUILESS_MAIN(TestRoomService)
#include "test_room_service.moc"
