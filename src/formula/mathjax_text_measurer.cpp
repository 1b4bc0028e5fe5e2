#include "formula/mathjax_text_measurer.h"

#include "formula/formula_font.h"

#include <QFontMetricsF>

namespace {

// Measured large, so that the advance in em keeps its precision.
constexpr qreal kMeasureSize = 1000;

} // namespace

double MathJaxTextMeasurer::textWidth(const QString &text, const QString &cssFamily, bool bold, bool italic) const
{
    const QFontMetricsF metrics(formulaTextFont(cssFamily, bold, italic, kMeasureSize));
    return metrics.horizontalAdvance(text) / kMeasureSize;
}
