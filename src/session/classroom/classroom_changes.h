#pragma once

#include <QFlags>

// Which part of a classroom's state moved, so that a listener redraws only
// what it shows.
enum class ClassroomChange {
    lesson = 0x01, // question shown, collaboration, focus, protocol level, room end
    members = 0x02, // member count and names
    scores = 0x04, // scores and the student's score notice
    connection = 0x08, // socket state and its banner
    answers = 0x10, // answer boards: the teacher's cache, a student's own board
    whiteboard = 0x20, // the lecture board's session
    view = 0x40, // local choices: selection, panel, export in progress
};
Q_DECLARE_FLAGS(ClassroomChanges, ClassroomChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(ClassroomChanges)
