#include "storage/schema_migrations.h"

#include <array>

namespace server {
namespace {

// Each step moves the schema one version up, in SqlDialect's schema text: a
// step's SQLite text never changes once shipped (placeholders expand on SQLite
// to what the step always said), and a statement that differs between the back
// ends is a placeholder there.
const std::array<QLatin1String, 9> kSteps{
    QLatin1String(R"sql(
CREATE TABLE rooms (
    id TEXT PRIMARY KEY,
    code TEXT NOT NULL,
    status TEXT NOT NULL,
    teacher_key_hash TEXT NOT NULL,
    teacher_client_id_hash TEXT,
    shared_board_uuid TEXT NOT NULL,
    collaboration_enabled INTEGER NOT NULL DEFAULT 0,
    current_page_index INTEGER NOT NULL DEFAULT 0,
    focused_student_client_id TEXT,
    created_at INTEGER NOT NULL,
    last_active_at INTEGER NOT NULL,
    ended_at INTEGER
);
CREATE UNIQUE INDEX rooms_open_code ON rooms(code) WHERE status = 'open';
CREATE INDEX rooms_status_activity ON rooms(status, last_active_at);
CREATE TABLE members (
    client_id TEXT PRIMARY KEY,
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    display_name TEXT NOT NULL,
    key_hash TEXT NOT NULL,
    answer_board_uuid TEXT NOT NULL,
    joined_at INTEGER NOT NULL
);
CREATE INDEX members_room ON members(room_id, role);
CREATE UNIQUE INDEX members_room_key ON members(room_id, key_hash);
)sql"),
    // Whiteboard pages with their revisions, and each room's key for author aliases.
    QLatin1String(R"sql(
ALTER TABLE rooms ADD COLUMN alias_key TEXT;
UPDATE rooms SET alias_key = {random_key};
CREATE TABLE lecture_pages (
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    page_index INTEGER NOT NULL,
    revision INTEGER NOT NULL,
    strokes TEXT NOT NULL,
    PRIMARY KEY (room_id, page_index)
);
CREATE TABLE answer_pages (
    student_client_id TEXT NOT NULL REFERENCES members(client_id) ON DELETE CASCADE,
    page_index INTEGER NOT NULL,
    revision INTEGER NOT NULL,
    strokes TEXT NOT NULL,
    PRIMARY KEY (student_client_id, page_index)
);
)sql"),
    // Lesson data: the question shown to the room, questions assigned to
    // students, scores, and the teacher's own display name.
    QLatin1String(R"sql(
ALTER TABLE rooms ADD COLUMN teacher_display_name TEXT;
CREATE TABLE room_questions (
    room_id TEXT PRIMARY KEY REFERENCES rooms(id) ON DELETE CASCADE,
    item_id TEXT NOT NULL,
    snapshot TEXT NOT NULL,
    is_visible INTEGER NOT NULL,
    displayed_at INTEGER NOT NULL
);
CREATE TABLE student_questions (
    student_client_id TEXT PRIMARY KEY REFERENCES members(client_id) ON DELETE CASCADE,
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    item_id TEXT NOT NULL,
    snapshot TEXT NOT NULL,
    assigned_at INTEGER NOT NULL{insertion_order_column}
);
CREATE INDEX student_questions_room ON student_questions(room_id);
CREATE TABLE scores (
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    student_client_id TEXT NOT NULL REFERENCES members(client_id) ON DELETE CASCADE,
    item_id TEXT NOT NULL,
    score INTEGER NOT NULL,
    comment TEXT,
    stem_preview TEXT,
    scored_at INTEGER NOT NULL{insertion_order_column},
    PRIMARY KEY (student_client_id, item_id)
);
CREATE INDEX scores_room ON scores(room_id, scored_at);
)sql"),
    // Interactive-whiteboard credentials: the few latest of each member and
    // board, all with the member's uid in that board. Only hashes of room
    // tokens are kept.
    QLatin1String(R"sql(
CREATE TABLE whiteboard_tokens (
    id INTEGER PRIMARY KEY,
    token_hash TEXT NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    board_uuid TEXT NOT NULL,
    member_key TEXT NOT NULL,
    uid TEXT NOT NULL,
    writable INTEGER NOT NULL,
    issued_at INTEGER NOT NULL
);
CREATE INDEX whiteboard_tokens_board_member ON whiteboard_tokens(board_uuid, member_key);
CREATE INDEX whiteboard_tokens_board_uid ON whiteboard_tokens(board_uuid, uid);
CREATE INDEX whiteboard_tokens_room ON whiteboard_tokens(room_id);
)sql"),
    // When each student first opened its channel (a seat never claimed so is
    // released after a short time), and a keyed hash of the address that
    // created each open room. Students seated before this step keep their seats.
    QLatin1String(R"sql(
ALTER TABLE members ADD COLUMN connected_at INTEGER;
UPDATE members SET connected_at = joined_at;
CREATE INDEX members_unclaimed ON members(joined_at) WHERE connected_at IS NULL;
ALTER TABLE rooms ADD COLUMN creator_address_hash TEXT;
CREATE INDEX rooms_open_creator ON rooms(creator_address_hash) WHERE status = 'open';
CREATE INDEX rooms_open_unclaimed ON rooms(created_at) WHERE status = 'open' AND teacher_client_id_hash IS NULL;
)sql"),
    // Stroke pages are kept as UTF-8 bytes, so that length() counts what is sent.
    QLatin1String(R"sql(
{text_to_bytes lecture_pages strokes};
{text_to_bytes answer_pages strokes};
)sql"),
    // Interactive-whiteboard boards: per board a compacted snapshot (page
    // state, and the elements it holds), the operation log after it, the ids of
    // operations folded away (so a late resend is still recognised), and the
    // uploaded images. Everything goes with its classroom room.
    QLatin1String(R"sql(
CREATE TABLE board_snapshots (
    board_uuid TEXT PRIMARY KEY,
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    up_to_seq INTEGER NOT NULL,
    pages INTEGER NOT NULL,
    current_page INTEGER NOT NULL
);
CREATE INDEX board_snapshots_room ON board_snapshots(room_id);
CREATE TABLE board_elements (
    board_uuid TEXT NOT NULL,
    seq INTEGER NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    element_id TEXT NOT NULL,
    page INTEGER NOT NULL,
    body BLOB NOT NULL,
    PRIMARY KEY (board_uuid, seq)
);
CREATE INDEX board_elements_room ON board_elements(room_id);
CREATE TABLE board_ops (
    board_uuid TEXT NOT NULL,
    seq INTEGER NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    op_id TEXT NOT NULL,
    author TEXT NOT NULL,
    body BLOB NOT NULL,
    in_effect INTEGER NOT NULL,
    PRIMARY KEY (board_uuid, seq)
);
CREATE UNIQUE INDEX board_ops_id ON board_ops(board_uuid, op_id);
CREATE INDEX board_ops_room ON board_ops(room_id);
CREATE TABLE board_folded_ids (
    board_uuid TEXT NOT NULL,
    op_id TEXT NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    PRIMARY KEY (board_uuid, op_id)
);
CREATE INDEX board_folded_ids_room ON board_folded_ids(room_id);
CREATE TABLE board_images (
    id TEXT PRIMARY KEY,
    board_uuid TEXT NOT NULL,
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    content_type TEXT NOT NULL,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    data BLOB NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX board_images_room ON board_images(room_id);
)sql"),
    // The last sequence number handed out on each interactive board. A board's
    // next operation takes the next number here, in the transaction that stores
    // it, so that no two processes sharing the database hand out the same one.
    QLatin1String(R"sql(
CREATE TABLE board_sequences (
    board_uuid TEXT PRIMARY KEY,
    room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
    last_seq INTEGER NOT NULL
);
CREATE INDEX board_sequences_room ON board_sequences(room_id);
INSERT INTO board_sequences (board_uuid, room_id, last_seq)
SELECT board_uuid, room_id, MAX(seq) FROM (
    SELECT board_uuid, room_id, seq FROM board_ops
    UNION ALL SELECT board_uuid, room_id, up_to_seq FROM board_snapshots) AS stored
GROUP BY board_uuid, room_id;
)sql"),
    // Which process serves each room: the lease's owner, raised epoch at every
    // take-over, expiry in the database's milliseconds, and a process that
    // asked for the room meanwhile.
    QLatin1String(R"sql(
CREATE TABLE room_leases (
    room_id TEXT PRIMARY KEY REFERENCES rooms(id) ON DELETE CASCADE,
    owner TEXT NOT NULL,
    epoch INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    wanted_by TEXT
);
CREATE INDEX room_leases_owner ON room_leases(owner);
)sql"),
};

} // namespace

int schemaVersion()
{
    return int(kSteps.size());
}

QStringList migrationStatements(const SqlDialect &dialect, int fromVersion)
{
    // The driver runs one statement at a time; no step holds a ';' in a literal.
    return dialect.schemaText(kSteps[std::size_t(fromVersion)]).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace server
