#include "whiteboard_rooms/board_errors.h"

#include "wire/json/json_write.h"

namespace server {

QString boardErrorFrame(BoardError error, const QString &operationId)
{
    json::Writer writer;
    writer.beginObject()
        .key("t")
        .value("error")
        .key("code")
        .value(boardErrorCode(error))
        .key("message")
        .value(boardErrorMessage(error));
    if (!operationId.isEmpty())
        writer.key("id").value(operationId);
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
