#pragma once

#include "wire/strokes/paint_content.h"

#include <QSize>
#include <QtGlobal>

#include <vector>

// Pen strokes as the tools make them: random walks over a board with steps
// above the minimum point distance and coordinates in full double precision.
// The same seed gives the same strokes.
std::vector<PaintContentPtr> randomPenStrokes(int strokes, int pointsPerStroke, QSize board, quint32 seed);
