#pragma once

#include "fastboard/board_element.h"
#include "wire/json/json_read.h"

#include <QByteArray>
#include <QPointF>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// The frames of the board room protocol, as the engine reads them.
namespace board_frame {

// The join answer: the room's latest sequence number, the write right, the
// page state, and whether a full scene or the missed operations follow.
struct Joined
{
    qint64 seq = 0;
    bool writable = false;
    int pages = 1;
    int page = 0;
    bool fullScene = true;
};

// One part of a full scene, in drawing order.
struct Scene
{
    std::vector<PlacedElement> elements;
};

struct Synced
{
    qint64 seq = 0;
};

struct Ack
{
    QString id;
    qint64 seq = 0;
    bool duplicate = false;
};

// An accepted operation; an added element carries the operation's id and
// author. An undo or redo lists the elements it brings back, for members that
// never held them.
struct Op
{
    qint64 seq = 0;
    QString id;
    QString by;
    BoardOp op;
    std::vector<PlacedElement> restored;
};

struct Error
{
    QString code;
    QString message;
    std::optional<QString> id; // the refused operation
};

struct Pong
{
};

// A chunk of another member's stroke in progress: its points from index `from` on.
struct Live
{
    QString el;
    QString by;
    int page = 0;
    double width = 0;
    QRgb color = 0;
    qint64 from = 0;
    std::vector<QPointF> points;
};

// The stroke in progress was abandoned.
struct LiveEnd
{
    QString el;
    QString by;
};

// Another member's laser pointer; no position when it left.
struct Laser
{
    QString by;
    int page = 0;
    std::optional<QPointF> position;
};

} // namespace board_frame

using BoardFrame =
    std::variant<board_frame::Joined, board_frame::Scene, board_frame::Synced, board_frame::Ack, board_frame::Op,
                 board_frame::Error, board_frame::Pong, board_frame::Live, board_frame::LiveEnd, board_frame::Laser>;

// The first frame of every connection.
struct JoinRequest
{
    QString room;
    QString uid;
    QString token; // secret: never shown or logged
    std::optional<qint64> since;
};

// Encoding and decoding of the board room protocol, without a socket: frames
// in, typed values out, and the text of every frame the engine sends. One
// per connection owner (the parser is reused between frames).
class BoardProtocol
{
public:
    static constexpr int kVersion = 1;

    BoardProtocol();

    // Throws json::FormatError for anything that is not a frame of the
    // protocol or breaks its limits; an unknown frame kind too.
    BoardFrame decode(const QByteArray &text);

    static QByteArray join(const JoinRequest &request);
    static QByteArray ping();
    static QByteArray op(const QString &id, const BoardOp &op);
    // A chunk of this member's stroke in progress: its points from `from` on.
    static QByteArray live(const QString &el, int page, const StrokeShape &stroke, qsizetype from);
    static QByteArray liveEnd(const QString &el);
    static QByteArray laser(int page, QPointF position);
    static QByteArray laserOff();

    // "#RRGGBB" for an opaque colour, and back (nothing for another form).
    static QString colorText(QRgb color);
    static std::optional<QRgb> colorFromText(QStringView text);

private:
    json::DocumentParser m_parser;
};
