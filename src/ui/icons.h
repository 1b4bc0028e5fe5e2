#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

// Material Design icons from the embedded icon font, addressed by ligature
// name ("arrow_back", "school") as listed in the font.

// Registers the embedded font with the application; call once at start-up.
// Returns false when the font could not be loaded.
bool registerMaterialIconFont();

// The icon font at the given pixel size.
QFont materialIconFont(int pixelSize);

// An icon showing the named glyph in one colour.
QIcon materialIcon(const QString &name, const QColor &color, int pixelSize = 24);
