#pragma once

#include <QString>
#include <QStringView>

#include <optional>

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
};
// The last refusal; they run from 0 to it.
inline constexpr BoardError kLastBoardError = BoardError::roomClosed;

QString boardErrorCode(BoardError error);
QString boardErrorMessage(BoardError error);
// The close code that follows the refusal, or 0 when the connection stays.
int boardErrorCloseCode(BoardError error);
// The refusal a wire code names; none for a code of no refusal.
std::optional<BoardError> boardErrorFromCode(QStringView code);
