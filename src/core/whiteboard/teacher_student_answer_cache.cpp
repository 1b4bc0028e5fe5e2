/*
 * Collects the answer boards of many students, with one page cache per student and a separate
 * record of the page each is on. Room messages and REST snapshots both write through pagesOf(),
 * which also registers a student on first use, but they treat old revisions differently: a stale
 * message still replaces the cached content and merely reports false, while a stale REST snapshot
 * is dropped whole. The read methods add no entries and fall back to page 0, revision 0 or no
 * strokes.
 */
#include "core/whiteboard/teacher_student_answer_cache.h"

#include "wire/records/question_snapshot.h"
#include "wire/records/room_records.h"
#include "wire/records/wire_types.h"

bool TeacherStudentAnswerCache::handleWsMessage(const WsEnvelope &envelope)
{
    const QString &type = envelope.type();
    const bool snapshot = type == wire_types::studentWbSnapshot;
    const bool clear = type == wire_types::studentWbClear;
    const bool pageChange = type == wire_types::studentWbPageChange;
    if (!snapshot && !clear && !pageChange)
        return false;
    // Decoding finishes before any handler touches the cache, so a malformed payload leaves it as
    // it was.
    try {
        const simdjson::dom::object payload = envelope.payloadObject();
        const StrokePageHeader page = StrokePageHeader::fromJson(payload);
        if (!page.studentClientId)
            return false;
        if (snapshot)
            return handleSnapshot(*page.studentClientId, WhiteboardPageSnapshot::fromJson(payload));
        if (clear)
            return handleClear(*page.studentClientId, page.pageIndex, page.revision.value_or(0));
        // Page changes carry no stale check here: the last one to arrive wins, and it gives true
        // even if the page is the same.
        m_currentPageByStudent.insert(*page.studentClientId, page.pageIndex);
        return true;
    } catch (const json::FormatError &) {
        return false;
    }
}

WhiteboardPageCache &TeacherStudentAnswerCache::pagesOf(const QString &student)
{
    WhiteboardPageCache &pages = m_pagesByStudent[student];
    // Callers store a page right after this, so an empty cache means a new student, and the list
    // is searched only then. Use the returned reference before adding another student, as a
    // growing QHash may move its entries.
    if (pages.empty() && !m_knownStudentIds.contains(student))
        m_knownStudentIds.append(student);
    return pages;
}

// The content is replaced whatever the revision; the revision decides the result.
bool TeacherStudentAnswerCache::handleSnapshot(const QString &student, const WhiteboardPageSnapshot &page)
{
    WhiteboardPageCache &pages = pagesOf(student);
    pages.store(page.pageIndex, page.revision, page.strokes);
    // With 5 accepted, a snapshot of revision 4 leaves its strokes and revision 4 in the cache,
    // gives false and keeps 5 as the accepted revision.
    return pages.acceptRevision(page.pageIndex, page.revision);
}

bool TeacherStudentAnswerCache::handleClear(const QString &student, qint64 pageIndex, qint64 revision)
{
    WhiteboardPageCache &pages = pagesOf(student);
    pages.store(pageIndex, revision, StrokeList());
    return pages.acceptRevision(pageIndex, revision);
}

void TeacherStudentAnswerCache::applyRestSnapshot(const StudentWhiteboardPageSnapshot &snapshot)
{
    const auto found = m_pagesByStudent.constFind(snapshot.studentClientId);
    if (found != m_pagesByStudent.constEnd()) {
        const auto accepted = found->acceptedRevision(snapshot.pageIndex);
        // With 5 accepted, revision 4 stops here, before the content or the student's current page
        // is changed.
        if (accepted && snapshot.revision < *accepted)
            return;
    }
    WhiteboardPageCache &pages = pagesOf(snapshot.studentClientId);
    pages.store(snapshot.pageIndex, snapshot.revision, snapshot.strokes);
    // Cannot lower the accepted revision, because anything older has returned above.
    pages.setAcceptedRevision(snapshot.pageIndex, snapshot.revision);
    m_currentPageByStudent.insert(snapshot.studentClientId, snapshot.pageIndex);
}

void TeacherStudentAnswerCache::applyJoinedStudentQuestions(simdjson::dom::array studentQuestions)
{
    for (const simdjson::dom::element entry : studentQuestions) {
        const std::optional<QString> id = AssignedQuestion::studentOf(entry);
        // A page already learnt from a message or REST snapshot must not be reset to 0 by a join.
        // The student is not added to the known ids, which need a cached page.
        if (id && !m_currentPageByStudent.contains(*id))
            m_currentPageByStudent.insert(*id, 0);
    }
}

qint64 TeacherStudentAnswerCache::currentPageFor(const QString &studentClientId) const
{
    return m_currentPageByStudent.value(studentClientId, 0);
}

qint64 TeacherStudentAnswerCache::revisionForPage(const QString &studentClientId, qint64 pageIndex) const
{
    const auto found = m_pagesByStudent.constFind(studentClientId);
    return found == m_pagesByStudent.constEnd() ? 0 : found->revisionForPage(pageIndex);
}

StrokeList TeacherStudentAnswerCache::strokesForPage(const QString &studentClientId, qint64 pageIndex) const
{
    const auto found = m_pagesByStudent.constFind(studentClientId);
    return found == m_pagesByStudent.constEnd() ? StrokeList() : found->strokesForPage(pageIndex);
}
