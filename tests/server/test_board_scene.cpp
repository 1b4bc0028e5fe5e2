#include "rooms/room_repository.h"
#include "rooms/room_service.h"
#include "storage/database.h"
#include "support/test_database.h"
#include "whiteboard_rooms/board_room_repository.h"
#include "whiteboard_rooms/board_scene.h"
#include "wire/board/board_errors.h"
#include "wire/json/json_read.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace server;

namespace server {

// Failure messages name a refusal by its wire code, and an operation that went through as such.
char *toString(BoardError error)
{
    return qstrdup(qPrintable(boardErrorCode(error)));
}

char *toString(const std::optional<BoardError> &refusal)
{
    return refusal ? toString(*refusal) : qstrdup("accepted");
}

} // namespace server

namespace {

const QString kBoard = QStringLiteral("board-1");

// A scene over a real database, written the way the service writes it.
class StoredScene
{
public:
    StoredScene()
        : m_database(DatabaseLocation::fromOption(m_testDatabase.connection(),
                                                  m_directory.filePath(QStringLiteral("server.sqlite"))))
        , m_roomRepository(m_database)
        , m_rooms(m_roomRepository, RoomSettings{})
        , m_roomId(m_rooms.createRoom().roomId)
        , m_boards(m_database)
        , m_scene(m_boards.load(kBoard))
    {
    }

    BoardScene &scene() { return m_scene; }
    BoardRoomRepository &boards() { return m_boards; }

    // Accepts an operation of `author`; its id.
    QString write(const QString &author, BoardOp operation)
    {
        return writeMade(author, [&](const QString &) { return operation; });
    }
    // Accepts a stroke of `author` on the page; its id.
    QString writeStroke(const QString &author, int page)
    {
        return writeMade(author, [&](const QString &id) {
            return AddOp{std::make_shared<const BoardElement>(
                BoardElement{id, author, page, StrokeShape{{{1.5, 2.5}, {3.0, 4.0}}, 4.0, BoardColour(0xFF1E88E5U)}})};
        });
    }

    // Folds the log as the service does; false when the scene plans no fold.
    [[nodiscard]] bool fold(int maxLogged, int keptLogged)
    {
        const std::optional<FoldPlan> plan = m_scene.foldPlan(maxLogged, keptLogged);
        if (!plan)
            return false;
        m_boards.storeFold(m_roomId, kBoard, *plan);
        m_scene.applyFold(*plan);
        return true;
    }

    // The refusal of an operation of `author`, or nothing when it would be accepted.
    std::optional<BoardError> refusalOf(const QString &author, BoardOp operation)
    {
        try {
            m_scene.prepare(author + QStringLiteral(":1:999"), author, std::move(operation));
        } catch (const BoardRefusal &refusal) {
            return refusal.error();
        }
        return std::nullopt;
    }

private:
    // Accepts the operation made for its id.
    template<typename MakeOp>
    QString writeMade(const QString &author, MakeOp makeOp)
    {
        const QString id = QStringLiteral("%1:1:%2").arg(author).arg(++m_counter);
        const PreparedOp prepared = m_scene.prepare(id, author, makeOp(id));
        m_boards.storeOp(m_roomId, kBoard, prepared);
        m_scene.apply(prepared);
        return id;
    }

    QTemporaryDir m_directory;
    TestDatabase m_testDatabase;
    Database m_database;
    RoomRepository m_roomRepository;
    RoomService m_rooms;
    QString m_roomId;
    BoardRoomRepository m_boards;
    BoardScene m_scene;
    int m_counter = 0;
};

// The id of each element.
QStringList idsOf(const std::vector<QByteArray> &elements)
{
    json::DocumentParser parser;
    QStringList ids;
    for (const QByteArray &element : elements)
        ids.append(json::ObjectReader(parser.parseObject(element)).requiredText("el"));
    return ids;
}

// The id of each element an operation frame brings back with it.
QStringList restoredIdsOf(const QByteArray &frame)
{
    json::DocumentParser parser;
    const json::ObjectReader operation(json::ObjectReader(parser.parseObject(frame)).requiredObject("op"));
    QStringList ids;
    if (const std::optional<simdjson::dom::array> restored = operation.optionalArray("restored")) {
        for (const simdjson::dom::element element : *restored)
            ids.append(json::ObjectReader(json::objectOf(element, "restored")).requiredText("el"));
    }
    return ids;
}

} // namespace

class TestBoardScene : public QObject
{
    Q_OBJECT

private slots:
    // Folding keeps the scene, the pages and the ids, and a reload from storage
    // gives the same scene whether an operation is folded or still logged.
    void foldingKeepsTheSceneAndForgetsOnlyTheHistory()
    {
        StoredScene stored;
        const QString a = stored.writeStroke(QStringLiteral("t"), 0);
        const QString b = stored.writeStroke(QStringLiteral("s"), 0);
        const QString c = stored.writeStroke(QStringLiteral("t"), 0);
        const QString eraseB = stored.write(QStringLiteral("t"), EraseOp{0, {b}});
        stored.write(QStringLiteral("t"), UndoOp{a, false});
        const QString eraseC = stored.write(QStringLiteral("s"), EraseOp{0, {c}});
        stored.write(QStringLiteral("t"), PageOp{});
        const QString d = stored.writeStroke(QStringLiteral("t"), 1);
        stored.write(QStringLiteral("s"), UndoOp{eraseC, false});
        // Before folding: a taken back, b erased, c erased and given back, d.
        QCOMPARE(idsOf(stored.scene().elements()), (QStringList{c, d}));

        QVERIFY(stored.fold(6, 4));
        BoardScene &scene = stored.scene();
        QCOMPARE(idsOf(scene.elements()), (QStringList{c, d}));
        QCOMPARE(scene.seq(), 9);
        QCOMPARE(scene.pages(), 2);
        QCOMPARE(scene.currentPage(), 1);
        QVERIFY(!scene.holdsAfter(4));
        QVERIFY(scene.holdsAfter(5));
        QCOMPARE(stored.boards().foldedSeq(kBoard, eraseB), 4);
        // Folded operations cannot be taken back; logged ones still can.
        QCOMPARE(stored.refusalOf(QStringLiteral("t"), UndoOp{a, true}), BoardError::notUndoable);
        QCOMPARE(stored.refusalOf(QStringLiteral("t"), UndoOp{c, false}), BoardError::notUndoable);
        QCOMPARE(stored.refusalOf(QStringLiteral("t"), UndoOp{d, false}), std::nullopt);
        stored.write(QStringLiteral("s"), UndoOp{eraseC, true});
        QCOMPARE(idsOf(scene.elements()), QStringList{d});

        const BoardScene reloaded(stored.boards().load(kBoard));
        QCOMPARE(idsOf(reloaded.elements()), QStringList{d});
        QCOMPARE(reloaded.seq(), 10);
        QCOMPARE(reloaded.pages(), 2);
        QCOMPARE(reloaded.currentPage(), 1);
        QCOMPARE(reloaded.framesAfter(5).size(), 5);
    }

    // An undo or redo carries the elements it makes appear, and only those.
    void undoAndRedoCarryTheElementsTheyBringBack()
    {
        StoredScene stored;
        const QString a = stored.writeStroke(QStringLiteral("t"), 0);
        const QString b = stored.writeStroke(QStringLiteral("s"), 0);
        const QString eraseAB = stored.write(QStringLiteral("t"), EraseOp{0, {a, b}});
        stored.write(QStringLiteral("s"), EraseOp{0, {b}});
        // The ids of the elements in the frame of the operation just written.
        const auto restoredBy = [&](const QString &author, UndoOp history) {
            stored.write(author, std::move(history));
            return restoredIdsOf(stored.scene().framesAfter(stored.scene().seq() - 1).first());
        };
        // b is still erased by the student's own erase: only a comes back.
        QCOMPARE(restoredBy(QStringLiteral("t"), UndoOp{eraseAB, false}), QStringList{a});
        QCOMPARE(restoredBy(QStringLiteral("t"), UndoOp{a, false}), QStringList());
        QCOMPARE(restoredBy(QStringLiteral("t"), UndoOp{a, true}), QStringList{a});
        QCOMPARE(idsOf(stored.scene().elements()), QStringList{a});
        // The stored form keeps them: a reload sends the same frames.
        const BoardScene reloaded(stored.boards().load(kBoard));
        QCOMPARE(reloaded.framesAfter(0), stored.scene().framesAfter(0));
    }

    void pagesAndElementsAreCapped()
    {
        StoredScene stored;
        for (int page = 1; page < 50; ++page)
            stored.write(QStringLiteral("t"), PageOp{});
        QCOMPARE(stored.refusalOf(QStringLiteral("t"), PageOp{}), BoardError::pageLimit);
        QCOMPARE(stored.refusalOf(QStringLiteral("t"), PageOp{50}), BoardError::badFrame);
        QCOMPARE(stored.refusalOf(QStringLiteral("t"), UndoOp{QStringLiteral("s:1:1"), false}), BoardError::notYours);
    }
};

QTEST_GUILESS_MAIN(TestBoardScene)
#include "test_board_scene.moc"
