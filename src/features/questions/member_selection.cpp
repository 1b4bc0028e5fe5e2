/*
 * Keeps the selection mode and the chosen ids, and signals after each call, even when the mode
 * stays the same.
 */
#include "features/questions/member_selection.h"

MemberSelection::MemberSelection(QObject *parent)
    : QObject(parent)
{
}

void MemberSelection::setMemberMultiSelectMode(bool enabled)
{
    m_multiSelect = enabled;
    if (!enabled)
        m_selected.clear();
    emit changed();
}

void MemberSelection::toggleStudentSelection(const QString &studentClientId)
{
    // remove() returns false for an id not in the set, which is then added.
    if (!m_selected.remove(studentClientId))
        m_selected.insert(studentClientId);
    emit changed();
}
