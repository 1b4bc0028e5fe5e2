#include "images/image_transcoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace server {
namespace {

constexpr int kJpegQuality = 90;
// Decoding memory at most (in MiB), whatever the header claims.
constexpr int kAllocationLimitMiB = 256;

// The pixels alone: QImage keeps the text chunks and colour profile it read,
// and its writers would write them again.
QImage pixelsOnly(const QImage &image)
{
    QImage wrapped(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    wrapped.setColorTable(image.colorTable());
    return wrapped.copy();
}

} // namespace

std::variant<TranscodedImage, ImageRefusal> transcodeImage(const QByteArray &upload, qint64 maxPixels)
{
    QBuffer input;
    input.setData(upload);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMiB);
    // A JPEG's orientation is applied to the pixels, since its EXIF block does not survive.
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "gif" && format != "webp")
        return ImageRefusal::notAnImage;
    const QSize declared = reader.size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() > maxPixels)
        return ImageRefusal::tooManyPixels;
    const QImage image = pixelsOnly(reader.read());
    if (image.isNull())
        return ImageRefusal::notAnImage;
    if (qint64(image.width()) * image.height() > maxPixels)
        return ImageRefusal::tooManyPixels;

    const bool jpeg = format == "jpeg";
    TranscodedImage transcoded;
    QBuffer output(&transcoded.data);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, jpeg ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png"));
    if (jpeg)
        writer.setQuality(kJpegQuality);
    if (!writer.write(image))
        return ImageRefusal::notAnImage;
    transcoded.contentType = jpeg ? QByteArrayLiteral("image/jpeg") : QByteArrayLiteral("image/png");
    transcoded.width = image.width();
    transcoded.height = image.height();
    return transcoded;
}

} // namespace server
