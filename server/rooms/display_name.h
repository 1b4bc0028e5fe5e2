#pragma once

#include <QString>

#include <optional>

namespace server {

inline constexpr int kMaxDisplayNameLength = 32;

// The display name to store for a name a client sent: control and bidirectional
// formatting characters removed, blanks trimmed, at most kMaxDisplayNameLength
// characters; nothing when nothing is left.
std::optional<QString> cleanedDisplayName(const QString &name);
// As cleanedDisplayName, with "学生" when nothing is left (a joining student
// always gets a name).
QString cleanDisplayName(const QString &name);

} // namespace server
