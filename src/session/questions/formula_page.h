#pragma once

#include <QColor>
#include <QString>

// The HTML page that typesets one formula with KaTeX. The page names KaTeX's
// files relative to its base URL, where the caller serves a packaged copy.

// The page for a formula source (typeset as one inline expression) in the given
// colour and font size (logical pixels).
QString formulaPageHtml(const QString &latex, const QColor &color, double fontSize);

// Escapes &, <, > and the double quote for HTML text and attribute values
// (single quotes are left alone).
QString escapeHtml(const QString &text);

// The colour as a CSS hex colour "#rrggbb" in lowercase; alpha is dropped.
QString colorToCss(const QColor &color);
