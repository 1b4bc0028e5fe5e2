#pragma once

#include "wire/strokes/paint_content.h"

// The tools of the drawing canvas and the element each one produces.
enum class DrawingTool {
    pen, // SimpleLine in points form
    brush, // SmoothLine with per-point widths
    straightLine, // StraightLine
    rectangle, // RectangleContent
    circle, // CircleContent
    eraser, // EraserContent (path of moveTo + lineTo)
};

struct PenSettings
{
    double minPointDistance = 2.0;
    bool useBezierCurve = true;
    bool operator==(const PenSettings &) const = default;
};

struct BrushSettings
{
    double brushPrecision = 0.8;
    double minPointDistance = 2.0;
    bool useBezierCurve = true;
    qint64 smoothLevel = 1;
    bool operator==(const BrushSettings &) const = default;
};

struct CircleSettings
{
    bool isEllipse = false;
    bool startFromCenter = true;
    bool operator==(const CircleSettings &) const = default;
};

// The configuration a new element takes when its drag starts. The defaults
// are the whiteboard's: pen tool, the paint of PaintStyle's defaults, and the
// tool settings above.
struct DrawingConfig
{
    DrawingTool tool = DrawingTool::pen;
    PaintStyle paint;
    PenSettings pen;
    BrushSettings brush;
    CircleSettings circle;
    double eraserMinPointDistance = 2.0;

    bool operator==(const DrawingConfig &) const = default;
};

// Stroke widths the width slider offers.
inline constexpr float kMinStrokeWidth = 1.0f;
inline constexpr float kMaxStrokeWidth = 50.0f;
