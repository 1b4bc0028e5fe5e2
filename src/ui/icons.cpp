/*
 * Draws icons as text in an icon font and wraps the result as a QIcon. The font is looked up by
 * family name, so it must be registered before any icon is made.
 */
#include "ui/icons.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace {
const QString iconFamily = QStringLiteral("Material Icons");
}

bool registerMaterialIconFont()
{
    return QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf")) != -1;
}

QFont materialIconFont(int pixelSize)
{
    QFont font(iconFamily);
    font.setPixelSize(pixelSize);
    // Keeps Qt from taking missing glyphs from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QIcon materialIcon(const QString &name, const QColor &color, int pixelSize)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // At ratio 1.5 a 24 pixel icon gets 36 device pixels, while the drawing below still uses
    // logical coordinates.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(materialIconFont(pixelSize));
    painter.setPen(color);
    // The font's ligatures turn the name into the one glyph.
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
    painter.end();
    return QIcon(pixmap);
}
