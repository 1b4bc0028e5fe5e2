#pragma once

#include "wire/board/board_colour.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The elements and operations of an interactive board room, as its protocol
// defines them, for the service and the engine alike. Elements are immutable
// once built and shared between a scene, the operation that added them and
// whatever draws them.

// A pen stroke: x, y points in scene coordinates (logical pixels, origin at
// the scene's centre, y downwards), kept as doubles, since floats lose
// precision on large boards.
struct StrokeShape
{
    std::vector<QPointF> points;
    double width = 4.0;
    BoardColour colour;

    bool operator==(const StrokeShape &) const = default;
};

// An uploaded image placed by its top-left corner and size.
struct ImageShape
{
    QString imageId; // the id the service gave the upload
    QRectF rect;

    bool operator==(const ImageShape &) const = default;
};

struct BoardElement
{
    QString id; // the id of the operation that added it
    QString by; // its author's uid
    int page = 0;
    std::variant<StrokeShape, ImageShape> shape;

    bool operator==(const BoardElement &) const = default;
};
using BoardElementPtr = std::shared_ptr<const BoardElement>;

// An accepted element with the sequence number of the operation that added
// it, which is its place in the drawing order: how a full scene and an undo or
// redo that brings elements back deliver them.
struct PlacedElement
{
    qint64 seq = 0;
    BoardElementPtr element;
};

// Adds a stroke or an image; the element's id and author are the operation's.
struct AddOp
{
    BoardElementPtr element;
};

// Removes each named element that lies on `page`, whoever drew it.
struct EraseOp
{
    int page = 0;
    QStringList elements;
};

// Takes back (redo == false) or puts back (redo == true) one of the author's
// own stroke, image or erase operations.
struct UndoOp
{
    QString of;
    bool redo = false;
};

// Appends a page and makes it current (no `go`), or makes page `go` current.
struct PageOp
{
    std::optional<int> go;
};

// Sent by the service alone: every page emptied, one page left, page 0
// current, and nothing earlier can be taken back any more.
struct ResetOp
{
};

using BoardOp = std::variant<AddOp, EraseOp, UndoOp, PageOp, ResetOp>;
