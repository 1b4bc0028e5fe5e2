#pragma once

#include <QMargins>
#include <QWidget>

#include <vector>

class FastRoomController;

// A control drawn over a board room, placed in a corner of it.
struct FastboardChromeLayer
{
    QWidget *widget;
    Qt::Alignment alignment;
    QMargins insets;
};

// The controls over a room, in drawing order: the page indicator at the
// bottom right; undo and redo, then zoom, in a row at the bottom left; and,
// for a writable room only, the toolbar at the top right. The widgets are
// made as children of `parent`.
std::vector<FastboardChromeLayer> agoraFastboardChromeLayers(FastRoomController &controller, bool writable,
                                                             QWidget *parent);

// Prepares a writable room for drawing once the next frame has been drawn:
// input and operations unlocked, a stroke width of 4, the pencil selected.
void ensureAgoraWritableBoardReady(FastRoomController &controller);
