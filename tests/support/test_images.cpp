/*
 * Encodes a filled image into an in-memory PNG; the text is set before the write, because text
 * added later would not reach the bytes.
 */
#include "support/test_images.h"

#include <QBuffer>
#include <QImageWriter>

QByteArray pngWithText(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setText(QStringLiteral("Location"), QStringLiteral("secret-place-31.2304N"));
    writer.write(image);
    return png;
}
