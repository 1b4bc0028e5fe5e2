#pragma once

#include <QFlags>

// Which part of a classroom's state moved, so that a listener redraws only
// what it shows. Each slice of the state has its flag.
enum class ClassroomChange {
    lesson = 0x01, // protocol level, capabilities, room end
    questions = 0x02, // the question shown to the room, the students' own questions
    members = 0x04, // member count, names, the teacher's focus
    scores = 0x08, // scores and the student's score notice
    boards = 0x10, // collaboration and its hint, the interactive boards' state
    connection = 0x20, // socket state and its banner
    answers = 0x40, // answer boards: the teacher's cache, a student's own board
    whiteboard = 0x80, // the lecture board's session
};
Q_DECLARE_FLAGS(ClassroomChanges, ClassroomChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(ClassroomChanges)
