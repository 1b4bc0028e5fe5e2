/*
 * Builds the teacher's member list afresh from its arguments and keeps no state. Student ids are
 * gathered from two sources, merged and sorted, so the same input gives the same row order; only
 * when that yields no id does the member count decide the number of rows.
 */
#include "session/classroom/room_member_list.h"

#include <algorithm>

namespace {

constexpr qint64 kMaxPlaceholderRows = 99;

QStringList knownStudentIds(const QStringList &studentIds, const QMap<QString, QString> &displayNames,
                            const QString &selfClientId)
{
    QSet<QString> ids;
    for (auto it = displayNames.keyBegin(); it != displayNames.keyEnd(); ++it)
        ids.insert(*it);
    for (const QString &id : studentIds)
        ids.insert(id);
    // The display names may include the teacher, who already has the first row and would otherwise
    // appear again as a student.
    ids.remove(selfClientId);
    QStringList sorted(ids.cbegin(), ids.cend());
    // By the ids' UTF-16 code units, not by display name or locale.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

QList<RoomMemberInfo> buildMemberList(const QStringList &studentIds, const QMap<QString, QString> &displayNames,
                                      bool isTeacher, qint64 memberCount, const QSet<QString> &scoredStudentIds,
                                      const QString &selfClientId, WhiteboardRole role)
{
    if (!isTeacher)
        return {};

    QList<RoomMemberInfo> rows;
    rows.append({displayNames.value(selfClientId, QStringLiteral("我（教师）")), true, role == WhiteboardRole::teacher,
                 selfClientId, false});

    const QStringList ids = knownStudentIds(studentIds, displayNames, selfClientId);
    if (ids.isEmpty()) {
        // One is taken off for the teacher: a count of 4 gives 3 rows, 0 gives -1 and so none, and
        // 500 stops at 99.
        const qint64 placeholders = std::clamp(memberCount - 1, qint64(0), kMaxPlaceholderRows);
        for (qint64 k = 1; k <= placeholders; ++k)
            rows.append({QStringLiteral("学生 %1").arg(k), false, false, std::nullopt, false});
        return rows;
    }
    for (const QString &id : ids)
        rows.append({displayNames.value(id, QStringLiteral("学生")), false, false, id, scoredStudentIds.contains(id)});
    return rows;
}
