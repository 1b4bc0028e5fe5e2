#pragma once

#include "wire/board/board_operations.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// The frames of the board room protocol, one type per frame for both ends:
// what a member sends (its engine writes them, the service reads them) and
// what the service sends (the service writes them, the engine reads them).
namespace board_frame {

inline constexpr qint64 kProtocolVersion = 1;
// The largest width or height of a view's area, in scene pixels.
inline constexpr double kMaxViewSide = 1000000.0;

// --- What a member sends ---

// The first frame of every connection; `since` is the last sequence number
// the member applied, once it has joined this room before.
struct Join
{
    qint64 version = kProtocolVersion;
    QString room;
    QString uid;
    QString token; // secret: never shown or logged
    std::optional<qint64> since;
};

struct Ping
{
};

// An operation of the sender with the id it chose. An added element carries
// that id and the sender's uid.
struct Op
{
    QString id;
    BoardOp op;
};

// A chunk of the sender's stroke in progress: its points from index `from` on.
struct Live
{
    QString el;
    int page = 0;
    double width = 0;
    BoardColour colour;
    qint64 from = 0;
    std::vector<QPointF> points;
};

// The stroke in progress was abandoned.
struct LiveEnd
{
    QString el;
};

// The sender's laser pointer; no position when it left.
struct Laser
{
    int page = 0;
    std::optional<QPointF> position;
};

// What the board's presenter shows: the page and the visible area in scene
// coordinates, its centre and its size (the window's over the scale). Kept
// as written, so that a view goes on bit for bit.
struct View
{
    int page = 0;
    QPointF centre;
    QSizeF size;

    QRectF area() const { return {centre - QPointF(size.width(), size.height()) / 2, size}; }
};

// --- What the service sends ---

// The join answer: the room's latest sequence number, the write right, the
// page state, and whether a full scene or the missed operations follow.
struct Joined
{
    qint64 seq = 0;
    bool writable = false;
    int pages = 1;
    int page = 0;
    bool fullScene = true;
    // This member is the board's presenter, whose view the others follow.
    bool presenter = false;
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

// An accepted operation as the other members receive it: with its sequence
// number and author. An undo or redo lists the elements it brings back, for
// members that never held them.
struct Accepted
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

// A member's live, laser or view frame as the service relays it to the
// others: with the sender's uid.
template<typename Frame>
struct Relayed
{
    QString by;
    Frame frame;
};

} // namespace board_frame

using MemberFrame = std::variant<board_frame::Join, board_frame::Ping, board_frame::Op, board_frame::Live,
                                 board_frame::LiveEnd, board_frame::Laser, board_frame::View>;
using ServiceFrame = std::variant<board_frame::Joined, board_frame::Scene, board_frame::Synced, board_frame::Ack,
                                  board_frame::Accepted, board_frame::Error, board_frame::Pong,
                                  board_frame::Relayed<board_frame::Live>, board_frame::Relayed<board_frame::LiveEnd>,
                                  board_frame::Relayed<board_frame::Laser>, board_frame::Relayed<board_frame::View>>;
