#pragma once

#include <QString>

namespace server {

inline constexpr int kMaxDisplayNameLength = 32;

// The display name to store for a name a client sent: control and bidirectional
// formatting characters removed, blanks trimmed, at most kMaxDisplayNameLength
// characters; "学生" when nothing is left.
QString cleanDisplayName(const QString &name);

} // namespace server
