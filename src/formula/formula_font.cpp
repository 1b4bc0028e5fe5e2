#include "formula/formula_font.h"

QFont formulaTextFont(const QString &cssFamily, bool bold, bool italic, qreal pixelSize)
{
    const bool monospace = cssFamily.contains(QLatin1String("monospace"));
    QFont font(monospace ? QStringLiteral("Noto Sans Mono CJK SC") : QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold(bold);
    font.setItalic(italic);
    // Drawn scaled from the size MathJax measures it at: no hinting at that size.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
