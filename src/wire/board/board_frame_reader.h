#pragma once

#include "wire/board/board_frames.h"
#include "wire/json/json_read.h"

#include <QByteArray>
#include <QString>

// Reads the frames of the board room protocol with one reused parser: what a
// member sends, as the service reads it, and what the service sends, as the
// engine reads it. Both follow the same rules for what the two directions
// share (operations, elements, live chunks, laser positions). One per
// connection.
class BoardFrameReader
{
public:
    // Texts over `maxBytes` are refused before they are parsed.
    explicit BoardFrameReader(qsizetype maxBytes);

    // A member's frame; `sender` is the joined member's uid, the author of an
    // element it adds (empty before its join). Throws BoardRefusal: BAD_FRAME
    // for anything that is not a frame of the protocol, and an operation's own
    // refusals (UNKNOWN_OP for another kind, TOO_MANY_POINTS) with its id.
    MemberFrame readMemberFrame(const QByteArray &utf8, const QString &sender);
    // An operation as the service stores it (operationJson()), with its id and
    // author. Throws BoardRefusal as readMemberFrame() does.
    BoardOp readStoredOperation(const QByteArray &utf8, const QString &id, const QString &author);

    // A frame of the service. Throws json::FormatError for anything that is
    // not a frame of the protocol or breaks its limits; an unknown kind too.
    ServiceFrame readServiceFrame(const QByteArray &utf8);

private:
    json::DocumentParser m_parser;
};
