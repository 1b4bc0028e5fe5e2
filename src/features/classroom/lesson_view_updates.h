#pragma once

#include "session/classroom/classroom_changes.h"

#include <QObject>

#include <functional>

class ClassroomSessionController;
class FrameThrottle;

// Keeps a lesson view in step with its classroom: a change of the parts the
// view shows asks for a rebuild, and the rebuilds run at most once per frame,
// so a burst of changes costs one. The end of the room is reported once.
class LessonViewUpdates : public QObject
{
    Q_OBJECT

public:
    LessonViewUpdates(ClassroomSessionController &controller, ClassroomChanges shownParts,
                      std::function<void()> rebuild, std::function<void()> onRoomEnded, QObject *parent);

    // A rebuild for a change of the view's own state.
    void request();
    // Whether a change waits for the next rebuild.
    bool isPending() const;

private:
    FrameThrottle *m_throttle;
    bool m_roomEndReported = false;
};
