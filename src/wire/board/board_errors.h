#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>

// The refusals of the interactive-whiteboard room protocol, for the service
// that sends them and the engine that reads them. Each has a fixed wire code,
// a Chinese message for people and the close code that follows it.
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
    notPresenter,
    // The classroom room is served by another server process, or is moving
    // to one: the connection closes (4013) and the engine rejoins.
    roomMoving,
};
// The last refusal; they run from 0 to it.
inline constexpr BoardError kLastBoardError = BoardError::roomMoving;

QString boardErrorCode(BoardError error);
QString boardErrorMessage(BoardError error);
// The close code that follows the refusal, or 0 when the connection stays.
int boardErrorCloseCode(BoardError error);
// The refusal a wire code names; none for a code of no refusal.
std::optional<BoardError> boardErrorFromCode(QStringView code);

// Close codes of board-room connections other than the refusals'.
namespace board_close_codes {
inline constexpr int tooSlow = 4429; // the member's unsent backlog passed its limit; rejoining recovers
} // namespace board_close_codes

// A frame the service refuses; the operation id when the frame named one.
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
