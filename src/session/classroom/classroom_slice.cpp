/*
 * A slice's shown parts take in the lesson's whatever the subclass passes.
 */
#include "session/classroom/classroom_slice.h"

ClassroomSlice::ClassroomSlice(ClassroomSliceContext context, ClassroomChanges ownParts, ClassroomChanges readParts)
    : m_context(std::move(context))
    , m_shownParts(ownParts | readParts | ClassroomChange::lesson)
{
}
