#pragma once

#include "fastboard/board_history.h"
#include "fastboard/board_scene.h"
#include "wire/board/board_frames.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// What the session did with one frame or command: the scene's change, whether
// the undo or redo lists moved, and the frames to send now, in order.
struct SessionOutcome
{
    SceneChange change;
    bool historyChanged = false;
    std::vector<QByteArray> frames;
};

// One member's side of a board room without a socket: joins, scene transfer,
// acknowledgements, refusals, resends and this member's own operations, over
// its scene and history. Frames in, frames out.
//
// A full scene replaces what was held and starts the history again; a delta
// rejoin keeps it. Operations this member makes while not synced are applied
// and kept pending; every pending operation goes out again, in order and with
// its id, once a join is synced.
class BoardSession
{
public:
    explicit BoardSession(BoardHistory history);

    // A new connection is open: the join that must be its first frame, with
    // `since` once a join has completed before.
    QByteArray opened(const QString &room, const QString &token);
    // The connection is gone: nothing is sent until the next join is synced.
    void closed() { m_synced = false; }
    bool isSynced() const { return m_synced; }
    bool hasSyncedOnce() const { return m_everSynced; }
    // The write right of the latest join answer (until then `initial`).
    bool writable(bool initial) const { return m_writable.value_or(initial); }

    // Join answers, scene parts, synced, acknowledgements and accepted
    // operations; an error naming an operation refuses it. Other frames change nothing.
    SessionOutcome receive(const ServiceFrame &frame);

    // This member's operation: applied at once, recorded in the history when
    // undoable, and sent when synced. `id` comes from nextId().
    SessionOutcome submit(const QString &id, const BoardOp &op);
    QString nextId() { return m_history.nextId(); }
    SessionOutcome undo();
    SessionOutcome redo();

    const BoardScene &scene() const { return m_scene; }
    const BoardHistory &history() const { return m_history; }

private:
    SessionOutcome synced();
    void restartHistory();

    BoardScene m_scene;
    BoardHistory m_history;
    std::optional<board_frame::Joined> m_joined; // this connection's join answer, until synced
    std::vector<PlacedElement> m_incomingScene;
    std::optional<bool> m_writable;
    bool m_synced = false;
    bool m_everSynced = false;
};
