#pragma once

#include "session/classroom/classroom_changes.h"
#include "session/classroom/classroom_connection.h"
#include "session/classroom/classroom_events.h"
#include "session/classroom/classroom_lesson.h"
#include "session/classroom/classroom_members.h"
#include "session/classroom/classroom_scores.h"
#include "wire/records/whiteboard_role.h"

struct RoomSnapshot;

// The state a classroom's room events change, as seen by one member. Plain
// data: the controller keeps one and tells its listeners what moved.
struct ClassroomState
{
    WhiteboardRole role = WhiteboardRole::student;
    ClassroomLesson lesson;
    ClassroomMembers members;
    ClassroomScores scores;
    ClassroomConnection connection;
};

// Applies a lesson event to every part it concerns; returns the parts changed.
ClassroomChanges apply(ClassroomState &state, const ClassroomEvent &event);
// The room as the server's REST snapshot has it, after the socket gave up.
ClassroomChanges apply(ClassroomState &state, const RoomSnapshot &snapshot);
