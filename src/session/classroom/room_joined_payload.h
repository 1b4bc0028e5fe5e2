#pragma once

// The "room_joined" payload is a record of the wire layer; the classroom
// session names it by this header.
#include "wire/records/room_joined.h"
