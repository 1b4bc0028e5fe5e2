#pragma once

#include <QString>

#include <stdexcept>

namespace server {

// The refusals of the interactive-whiteboard room protocol. Each has a fixed
// wire code and a Chinese message for people.
enum class BoardError {
    tokenInvalid,
    badVersion,
    notJoined,
    readOnly,
    badFrame,
    unknownOp,
    frameTooLarge,
    tooManyPoints,
    tooFast,
    pageLimit,
    pageFull,
    notYours,
    notUndoable,
    roomClosed,
};

QString boardErrorCode(BoardError error);
QString boardErrorMessage(BoardError error);

// The close code that follows the refusal, or 0 when the connection stays.
int boardErrorCloseCode(BoardError error);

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
