#pragma once

#include <QByteArray>

#include <variant>

namespace server {

// An uploaded image decoded and encoded again: nothing of the upload but its
// pixels survives (no metadata chunks, no trailing bytes).
struct TranscodedImage
{
    QByteArray data;
    QByteArray contentType;
    int width = 0;
    int height = 0;
};

enum class ImageRefusal {
    notAnImage, // not PNG, JPEG, GIF or WebP by its content, or it does not decode
    tooManyPixels,
};

// Decodes a PNG, JPEG, GIF (its first frame) or WebP (where an image plugin
// reads it) and encodes it again: JPEG stays JPEG, everything else becomes
// PNG. The pixel count is checked from the header before decoding, so a small
// file that claims a huge picture costs nothing. Needs only a QCoreApplication.
std::variant<TranscodedImage, ImageRefusal> transcodeImage(const QByteArray &upload, qint64 maxPixels);

} // namespace server
