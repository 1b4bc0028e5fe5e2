/*
 * Builds the JSON text of an error from its code and message, and the exception that carries such
 * an error through the decoding code.
 */
#include "whiteboard_rooms/board_errors.h"

#include "wire/board/board_names.h"
#include "wire/json/json_write.h"

namespace server {

QString boardErrorFrame(BoardError error, const QString &operationId)
{
    json::Writer writer;
    writer.beginObject()
        .key(board_key::frameType)
        .value(board_frame_type::error)
        .key(board_key::code)
        .value(boardErrorCode(error))
        .key(board_key::message)
        .value(boardErrorMessage(error));
    // Without an operation id the key is left out rather than sent empty.
    if (!operationId.isEmpty())
        writer.key(board_key::id).value(operationId);
    writer.endObject();
    return QString::fromUtf8(writer.toByteArray());
}

BoardRefusal::BoardRefusal(BoardError error, QString operationId)
    : std::runtime_error("whiteboard frame refused")
    , m_error(error)
    , m_operationId(std::move(operationId))
{
}

} // namespace server
