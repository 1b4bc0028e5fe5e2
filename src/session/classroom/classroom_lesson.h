#pragma once

#include "session/classroom/classroom_events.h"
#include "session/classroom/classroom_slice.h"

#include <QLatin1String>
#include <QSet>
#include <QString>

struct HealthInfo;

// The lesson itself: the server's protocol level and capabilities, from which
// the other slices derive what they offer, and whether the room has ended.
class LessonSlice : public ClassroomSlice
{
    Q_OBJECT

public:
    explicit LessonSlice(ClassroomSliceContext context);

    bool roomEnded() const { return m_roomEnded; }
    int protocolVersion() const { return m_protocolVersion; }
    const QSet<QString> &capabilities() const { return m_capabilities; }
    // Below level 2 after a join, below level 3 by the server's health.
    bool serverOutdated() const { return m_serverOutdated; }
    // From level 2: the student's lecture and answer tracks side by side.
    bool supportsDualTrack() const;

    // For the slices: whether the server speaks the level, and announced the capability.
    bool offers(int level) const { return m_protocolVersion >= level; }
    bool offers(int level, QLatin1String capability) const;

    void apply(const RoomJoinedPayload &joined);
    // A server below level 3 is outdated; from level 3 its whiteboard provider adds capabilities.
    void apply(const HealthInfo &health);
    void apply(const RoomEnded &event);

private:
    bool m_roomEnded = false;
    int m_protocolVersion = 1;
    QSet<QString> m_capabilities;
    bool m_serverOutdated = false;
};
