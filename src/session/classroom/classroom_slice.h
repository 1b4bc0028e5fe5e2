#pragma once

#include "session/classroom/classroom_changes.h"
#include "wire/records/whiteboard_role.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class RoomApi;

// What every slice of one classroom is made with: the room's commands, bound
// to the room and this client, this member's role and id, and the delivery of
// changes of the controller that owns the slices.
struct ClassroomSliceContext
{
    RoomApi &api;
    WhiteboardRole role;
    QString clientId;
    // Collects the parts changed for the controller's batched delivery.
    std::function<void(ClassroomChanges)> notify;
};

// One part of a classroom's state: it holds that state, applies the room
// events that concern it and sends its commands to the server; their effects
// come back to every member as room events, or are applied from the server's
// answer. Views read a slice and call its commands.
//
// changed() comes from the controller's delivery, at most once per turn of
// the event loop, when one of the slice's shown parts moved: its own, those
// its derived values read, and the lesson's level, which decides what the
// slice offers.
class ClassroomSlice : public QObject
{
    Q_OBJECT

public:
    ClassroomChanges shownParts() const { return m_shownParts; }
    // After this, a command that resumes changes nothing.
    virtual void dispose() { m_disposed = true; }

signals:
    void changed();

protected:
    ClassroomSlice(ClassroomSliceContext context, ClassroomChanges ownParts, ClassroomChanges readParts = {});

    RoomApi &roomApi() const { return m_context.api; }
    WhiteboardRole role() const { return m_context.role; }
    bool isTeacher() const { return m_context.role == WhiteboardRole::teacher; }
    const QString &clientId() const { return m_context.clientId; }
    void notify(ClassroomChanges changes) const { m_context.notify(changes); }
    // True when a command resumed after an await may still touch the slice.
    template<typename Slice>
    static bool isLive(const QPointer<Slice> &self)
    {
        return self && !self->m_disposed;
    }

private:
    ClassroomSliceContext m_context;
    ClassroomChanges m_shownParts;
    bool m_disposed = false;
};
