#pragma once

#include <QStringView>

// Whether code is a room code: exactly six characters, each an ASCII digit
// 0 to 9 (other scripts' digits do not count).
bool isValidRoomCode(QStringView code);
