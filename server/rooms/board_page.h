#pragma once

#include <QByteArray>
#include <QList>

namespace json {
class Writer;
}

namespace server {

// One page of a whiteboard as clients receive it: {"page_index","revision","strokes"}.
struct BoardPage
{
    int pageIndex = 0;
    qint64 revision = 0;
    // The page's stroke records as a JSON array.
    QByteArray strokesJson = QByteArrayLiteral("[]");
};

// A board nobody has written on: its empty page 0 at revision 0.
QList<BoardPage> initialBoard();

// Writes the pages as a JSON array of page objects.
void writeBoardPages(json::Writer &writer, const QList<BoardPage> &pages);

} // namespace server
