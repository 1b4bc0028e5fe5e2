#pragma once

#include "wire/json/json_read.h"
#include "wire/records/board_limits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace server {

// Operations as decoded from "op" objects.
struct StrokeOp
{
    int page = 0;
    std::vector<double> points; // x, y pairs
    double width = 0;
    QString colour;
};

struct ImageOp
{
    int page = 0;
    QString image;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct EraseOp
{
    int page = 0;
    QStringList elements;
};

// "undo" or "redo" of one operation of the sender.
struct HistoryOp
{
    bool redo = false;
    QString of;
};

// "add": a page at the end; else "go" to an existing page.
struct PageOp
{
    std::optional<int> go;
};

using Operation = std::variant<StrokeOp, ImageOp, EraseOp, HistoryOp, PageOp>;

// Reads an "op" object; throws BoardRefusal (UNKNOWN_OP for another "k",
// TOO_MANY_POINTS, BAD_FRAME for any other fault).
Operation decodeOperation(simdjson::dom::object object);
// The operation as the service stores and sends it, keys in a fixed order.
QByteArray operationJson(const Operation &operation);
// The element a stroke or image operation adds, with its id, author and the
// sequence number of that operation (its place in the drawing order).
QByteArray elementJson(const Operation &operation, const QString &elementId, const QString &author, qint64 seq);

// Client frames.
struct JoinFrame
{
    qint64 version = 0;
    QString board;
    QString uid;
    QString token;
    std::optional<qint64> since;
};

struct PingFrame
{
};

struct OpFrame
{
    QString id;
    Operation operation;
};

// A chunk of a stroke in progress, or its abandonment ("end").
struct LiveFrame
{
    QString element;
    bool end = false;
    int page = 0;
    double width = 0;
    QString colour;
    qint64 from = 0;
    std::vector<double> points;
};

// A laser pointer position, or "off".
struct LaserFrame
{
    bool off = false;
    int page = 0;
    double x = 0;
    double y = 0;
};

using ClientFrame = std::variant<JoinFrame, PingFrame, OpFrame, LiveFrame, LaserFrame>;

// Decodes the text frames of one connection with one reused parser.
class BoardFrameReader
{
public:
    // Throws BoardRefusal: BAD_FRAME for anything that is not a frame of the
    // protocol, and the operation's own refusals with the frame's id.
    ClientFrame read(const QByteArray &utf8);

private:
    json::DocumentParser m_parser{std::size_t(board_limits::kHardFrameBytes)};
};

// The relayed forms, with the sender's uid.
QByteArray liveJson(const LiveFrame &live, const QString &author);
QByteArray laserJson(const LaserFrame &laser, const QString &author);

} // namespace server
