/*
 * Merges what joins and health reports say about the server and answers which features the lesson
 * offers. The outdated and ended marks are set here but not cleared.
 */
#include "session/classroom/classroom_lesson.h"

#include "wire/records/health_info.h"
#include "wire/records/protocol_level.h"

LessonSlice::LessonSlice(ClassroomSliceContext context)
    : ClassroomSlice(std::move(context), ClassroomChange::lesson)
{
}

bool LessonSlice::supportsDualTrack() const
{
    return offers(protocol_level::lessonTools);
}

// Both are required: a capability announced below the given level does not count.
bool LessonSlice::offers(int level, QLatin1String capability) const
{
    return offers(level) && m_capabilities.contains(capability);
}

void LessonSlice::apply(const RoomJoinedPayload &joined)
{
    // Absent fields keep their earlier values, so the level tested below may stem from an earlier
    // message.
    if (joined.protocolVersion)
        m_protocolVersion = *joined.protocolVersion;
    if (joined.capabilities)
        m_capabilities = *joined.capabilities;
    if (m_protocolVersion < protocol_level::lessonTools)
        m_serverOutdated = true;
}

void LessonSlice::apply(const HealthInfo &health)
{
    // Returns before the level is stored, leaving the known one untouched.
    if (health.protocolVersion < protocol_level::capabilitiesAndExport) {
        m_serverOutdated = true;
        return;
    }
    m_protocolVersion = health.protocolVersion;
    // Adds to the announced capabilities, whereas a join replaces the set.
    if (health.usesAgoraWhiteboard())
        m_capabilities.unite({capability::agoraWhiteboard, capability::latexSnapshot, capability::batchQuestion});
}

void LessonSlice::apply(const RoomEnded &)
{
    m_roomEnded = true;
}
