#pragma once

#include "wire/records/room_records.h"

#include <QList>

namespace server {

// One page of a whiteboard as kept and as clients receive it: its stroke
// records as one JSON array text.
using BoardPage = StrokePageText;

// A board nobody has written on: its empty page 0 at revision 0.
QList<BoardPage> initialBoard();

} // namespace server
