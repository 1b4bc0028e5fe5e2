/*
 * Starts a board as a list holding one default-constructed page.
 */
#include "rooms/board_page.h"

namespace server {

QList<BoardPage> initialBoard()
{
    return {BoardPage{}};
}

} // namespace server
