/*
 * Builds a fresh DrawingConfig on every call, so a caller may change its copy without affecting
 * the next one.
 */
#include "session/whiteboard/session_pen_config.h"

DrawingConfig sessionPenConfig()
{
    DrawingConfig config;
    config.tool = DrawingTool::pen;
    config.pen = PenSettings{2.0, true};
    // Comes before the writes below, since assigning a whole PaintStyle replaces every field.
    config.paint = PaintStyle{};
    config.paint.strokeCap = StrokeCap::round;
    config.paint.strokeJoin = StrokeJoin::round;
    config.paint.style = PaintingStyle::stroke;
    config.paint.blendMode = BlendMode::srcOver;
    config.paint.filterQuality = FilterQuality::high;
    config.paint.isAntiAlias = false;
    config.paint.invertColors = false;
    config.paint.strokeWidth = 3.0f;
    config.paint.color = 0xFF1A1A1AU;
    return config;
}
