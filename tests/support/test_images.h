#pragma once

#include <QByteArray>
#include <QImage>

// A red PNG of the given size that carries a text chunk naming a place, as a
// photo's metadata would ("secret-place-31.2304N").
QByteArray pngWithText(int width, int height, QImage::Format format = QImage::Format_RGB32);
