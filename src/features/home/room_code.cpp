/*
 * Tests the length first, then each character; empty text fails.
 */
#include "features/home/room_code.h"

#include <algorithm>

bool isValidRoomCode(QStringView code)
{
    return code.size() == 6 && std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
