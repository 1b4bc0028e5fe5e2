#pragma once

#include <QtGlobal>

// Limits of the interactive-whiteboard room protocol, one definition for the
// service that enforces them and the engine that keeps within them.
namespace board_limits {
// Larger frames are refused, and none is sent.
inline constexpr qsizetype kFrameCapBytes = 1024 * 1024;
// Larger frames close the connection (1009).
inline constexpr qsizetype kHardFrameBytes = 4 * 1024 * 1024;
inline constexpr int kMaxStrokePoints = 10000;
inline constexpr int kMaxErasedElements = 1000;
inline constexpr int kMaxPages = 50;
inline constexpr int kMaxPageElements = 20000;
inline constexpr int kMaxIdLength = 200;
inline constexpr double kMinStrokeWidth = 0.5;
inline constexpr double kMaxStrokeWidth = 100.0;
inline constexpr double kMaxImageSide = 100000.0;
// An uploaded image: its bytes and its pixels.
inline constexpr qint64 kMaxImageUploadBytes = 10 * 1000 * 1000;
inline constexpr qint64 kMaxImagePixels = 25 * 1000 * 1000;
} // namespace board_limits
