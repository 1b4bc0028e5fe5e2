#pragma once

#include <QFont>
#include <QString>

// The font of text MathJax has no glyphs for (Chinese in \text{}): its CSS
// families read as Noto Sans CJK SC, monospace as Noto Sans Mono CJK SC, at the
// pixel size given. One mapping for measuring the text and for drawing it.
QFont formulaTextFont(const QString &cssFamily, bool bold, bool italic, qreal pixelSize);
