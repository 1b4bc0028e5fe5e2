#pragma once

#include "wire/board/board_errors.h"

#include <QString>

#include <stdexcept>

namespace server {

// {"t":"error","code":…,"message":…[,"id":…]} for one refusal.
QString boardErrorFrame(BoardError error, const QString &operationId = QString());

// Close codes of board-room connections other than the refusals'.
namespace board_close_codes {
inline constexpr int tooSlow = 4429; // the member's unsent backlog passed its limit; rejoining recovers
} // namespace board_close_codes

// A frame the protocol refuses; the operation id when the frame named one.
class BoardRefusal : public std::runtime_error
{
public:
    explicit BoardRefusal(BoardError error, QString operationId = QString());

    BoardError error() const { return m_error; }
    const QString &operationId() const { return m_operationId; }
    void setOperationId(const QString &operationId) { m_operationId = operationId; }

private:
    BoardError m_error;
    QString m_operationId;
};

} // namespace server
