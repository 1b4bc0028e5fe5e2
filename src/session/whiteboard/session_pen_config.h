#pragma once

#include "canvas/drawing_config.h"

// The pen every whiteboard session's canvas starts with: a points-form line
// with bezier curves, round cap and join, stroke style, srcOver, high filter
// quality, no anti-aliasing, no inversion, width 3, colour 0xFF1A1A1A.
DrawingConfig sessionPenConfig();
