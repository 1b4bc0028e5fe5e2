/*
 * Creates the one-page starting board and writes boards as JSON in list order. Strokes are handed
 * over as ready-made JSON text, so strokesJson must hold a valid array.
 */
#include "rooms/board_page.h"

#include "wire/json/json_write.h"

namespace server {

QList<BoardPage> initialBoard()
{
    return {BoardPage{}};
}

void writeBoardPages(json::Writer &writer, const QList<BoardPage> &pages)
{
    writer.beginArray();
    for (const BoardPage &page : pages) {
        // clang-format off
        writer.beginObject()
            .key("page_index").value(page.pageIndex)
            .key("revision").value(page.revision)
            .key("strokes").raw(page.strokesJson)
            .endObject();
        // clang-format on
    }
    writer.endArray();
}

} // namespace server
