/*
 * Listens to the controller's partsChanged signal, passes changes that overlap the shown parts to
 * a throttle that runs the rebuild, and tells the owner through a separate callback when the room
 * has ended.
 */
#include "features/classroom/lesson_view_updates.h"

#include "session/classroom/classroom_session_controller.h"
#include "ui/frame_throttle.h"

LessonViewUpdates::LessonViewUpdates(ClassroomSessionController &controller, ClassroomChanges shownParts,
                                     std::function<void()> rebuild, std::function<void()> onRoomEnded, QObject *parent)
    : QObject(parent)
    , m_throttle(new FrameThrottle(std::move(rebuild), this))
{
    connect(&controller, &ClassroomSessionController::partsChanged, this,
            [this, &controller, shownParts, onRoomEnded = std::move(onRoomEnded)](ClassroomChanges changes) {
                if (controller.lesson().roomEnded() && !m_roomEndReported) {
                    // Set before the callback, so a partsChanged raised from inside it cannot
                    // report the end again.
                    m_roomEndReported = true;
                    onRoomEnded();
                }
                if (changes & shownParts)
                    m_throttle->request();
            });
}

void LessonViewUpdates::request()
{
    m_throttle->request();
}

bool LessonViewUpdates::isPending() const
{
    return m_throttle->isPending();
}
