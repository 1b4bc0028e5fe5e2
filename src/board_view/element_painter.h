#pragma once

#include "wire/strokes/paint_content.h"

class QColor;
class QPainter;

// Paints one canvas element with its own paint: blend mode, colour, width,
// cap, join, style and anti-aliasing. An eraser paints in clearing mode, so it
// removes what lies under it on a transparent layer. A brush varies its width
// from point to point. EmptyContent paints nothing. The painter's state is
// restored afterwards.
void paintElement(QPainter &painter, const PaintContent &content);

// Paints an element straight onto an opaque surface whose empty colour is
// `background`: as paintElement, except that an eraser paints that colour,
// which looks the same as clearing a layer that lies on it.
void paintElementOnBackground(QPainter &painter, const PaintContent &content, const QColor &background);
