/*
 * Keeps the wire code, message and close code of each refusal together in one switch, which the
 * three forward lookups read. The reverse lookup searches the same switch, so the two directions
 * cannot disagree. BoardRefusal carries a refusal as an exception, with the id of the operation
 * concerned if there is one.
 */
#include "wire/board/board_errors.h"

#include <utility>

namespace {

struct ErrorText
{
    const char *code;
    const char *message;
    int closeCode;
};

ErrorText errorText(BoardError error)
{
    // There is no default label, so a compiler can warn when an enumerator has no case. The return
    // after the switch serves values outside the enumeration.
    switch (error) {
    case BoardError::tokenInvalid:
        return {"TOKEN_INVALID", "白板 token 无效或已过期，请重新加入", 4401};
    case BoardError::badVersion:
        return {"BAD_VERSION", "白板协议版本不受支持，请升级客户端", 4400};
    case BoardError::notJoined:
        return {"NOT_JOINED", "请先加入白板房间", 4408};
    case BoardError::readOnly:
        return {"READ_ONLY", "你当前没有这块白板的书写权限", 0};
    case BoardError::badFrame:
        return {"BAD_FRAME", "无法识别的白板数据，已忽略", 0};
    case BoardError::unknownOp:
        return {"UNKNOWN_OP", "不支持的白板操作，已忽略", 0};
    case BoardError::frameTooLarge:
        return {"FRAME_TOO_LARGE", "数据过大，本次操作未保存", 0};
    case BoardError::tooManyPoints:
        return {"TOO_MANY_POINTS", "笔迹点数过多，本次书写未保存", 0};
    case BoardError::tooFast:
        return {"TOO_FAST", "操作过于频繁，请稍后再试", 0};
    case BoardError::pageLimit:
        return {"PAGE_LIMIT", "白板页数已达上限", 0};
    case BoardError::pageFull:
        return {"PAGE_FULL", "这一页的内容已达上限，本次操作未保存", 0};
    case BoardError::notYours:
        return {"NOT_YOURS", "只能撤销或重做自己的操作", 0};
    case BoardError::notUndoable:
        return {"NOT_UNDOABLE", "这一步已无法撤销", 0};
    case BoardError::roomClosed:
        return {"ROOM_CLOSED", "课堂已结束，白板已关闭", 4410};
    case BoardError::notPresenter:
        return {"NOT_PRESENTER", "只有这块白板的讲解人可以同步视野", 0};
    case BoardError::roomMoving:
        return {"ROOM_MOVING", "课堂正在切换服务器，请稍候", 4013};
    }
    return {"BAD_FRAME", "无法识别的白板数据，已忽略", 0};
}

} // namespace

QString boardErrorCode(BoardError error)
{
    return QString::fromLatin1(errorText(error).code);
}

QString boardErrorMessage(BoardError error)
{
    // The messages are Chinese and need UTF-8 decoding; the codes are plain ASCII.
    return QString::fromUtf8(errorText(error).message);
}

int boardErrorCloseCode(BoardError error)
{
    return errorText(error).closeCode;
}

std::optional<BoardError> boardErrorFromCode(QStringView code)
{
    // Relies on the enumerators running without gaps up to kLastBoardError; one placed after that
    // constant would not be found here.
    for (int value = 0; value <= int(kLastBoardError); ++value) {
        if (code == QLatin1String(errorText(BoardError(value)).code))
            return BoardError(value);
    }
    return std::nullopt;
}

BoardRefusal::BoardRefusal(BoardError error, QString operationId)
    : std::runtime_error("whiteboard frame refused")
    , m_error(error)
    , m_operationId(std::move(operationId))
{
}
