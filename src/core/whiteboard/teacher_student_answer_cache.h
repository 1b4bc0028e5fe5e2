#pragma once

#include "core/whiteboard/whiteboard_page_cache.h"
#include "wire/records/room_records.h"
#include "wire/records/ws_envelope.h"

#include <QHash>
#include <QString>
#include <QStringList>

// What the teacher's client has learnt of every student's answer board: per
// student and page the latest strokes with their revision and the revision
// last accepted, and the page each student is on. Fed by the answer-board
// messages of the room WebSocket and by page snapshots fetched by REST.
class TeacherStudentAnswerCache
{
public:
    // Takes an answer-board message; true when it changed the cache. Other
    // messages, messages without a student and payloads of the wrong form
    // change nothing and give false.
    bool handleWsMessage(const WsEnvelope &envelope);
    // Applies a REST page snapshot unless it is older than the revision last
    // accepted for its page (an equal revision is applied); it also sets the
    // student's current page.
    void applyRestSnapshot(const StudentWhiteboardPageSnapshot &snapshot);
    // The assigned questions listed by the join message: each entry naming a
    // student (AssignedQuestion::studentOf) gets current page 0 unless it has one already.
    void applyJoinedStudentQuestions(simdjson::dom::array studentQuestions);

    // 0 for a student without a recorded page.
    qint64 currentPageFor(const QString &studentClientId) const;
    // The students with at least one cached page, in the order first cached.
    const QStringList &knownStudentIds() const { return m_knownStudentIds; }

    qint64 revisionForPage(const QString &studentClientId, qint64 pageIndex) const;
    StrokeList strokesForPage(const QString &studentClientId, qint64 pageIndex) const;

private:
    bool handleSnapshot(const QString &student, const WhiteboardPageSnapshot &page);
    bool handleClear(const QString &student, qint64 pageIndex, qint64 revision);
    WhiteboardPageCache &pagesOf(const QString &student);

    QHash<QString, WhiteboardPageCache> m_pagesByStudent;
    QHash<QString, qint64> m_currentPageByStudent;
    QStringList m_knownStudentIds;
};
