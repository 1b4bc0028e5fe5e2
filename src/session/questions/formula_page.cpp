/*
 * Builds the page by putting a CSS colour, a font size and the escaped formula into a fixed
 * template. KaTeX then typesets the formula in the browser once the document and its deferred
 * scripts have loaded.
 */
#include "session/questions/formula_page.h"

#include <QLocale>

namespace {

// A CSS length as a decimal with a fractional part: 14 gives "14.0", 14.5 "14.5".
QString decimal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Text with an exponent, such as "1e-07", is left alone, since ".0" after the exponent would
    // not be a number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

// The page's template: %1 the text colour, %2 the font size, %3 the escaped formula.
// renderMathInElement leaves the raw text visible where it fails.
constexpr char16_t kPageTemplate[] = uR"page(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<link rel="stylesheet" href="katex.min.css">
<script defer src="katex.min.js"></script>
<script defer src="contrib/auto-render.min.js"></script>
<style>
body { margin: 0; padding: 0; background: transparent; color: %1; font-size: %2px; }
#content { overflow-x: auto; overflow-y: hidden; padding: 0.4em 0; }
</style>
</head>
<body>
<div id="content">\(%3\)</div>
<script>
document.addEventListener("DOMContentLoaded", function () {
  try {
    renderMathInElement(document.getElementById("content"), {
      delimiters: [
        { left: "\\(", right: "\\)", display: false },
        { left: "\\[", right: "\\]", display: true }
      ],
      throwOnError: false
    });
  } catch (e) {
  }
});
</script>
</body>
</html>
)page";

} // namespace

QString formulaPageHtml(const QString &latex, const QColor &color, double fontSize)
{
    // The three-argument arg() fills all places in one pass, so a "%1" inside the formula stays as
    // text; chained calls would replace it. The browser undoes the escaping, so KaTeX sees "a<b"
    // again.
    return QString::fromUtf16(kPageTemplate).arg(colorToCss(color), decimal(fontSize), escapeHtml(latex));
}

QString escapeHtml(const QString &text)
{
    QString escaped = text;
    // The ampersand must go first: done later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return escaped;
}

QString colorToCss(const QColor &color)
{
    // The mask removes the alpha byte, and the zero padding keeps six digits: pure blue is 0xff
    // and gives "#0000ff".
    return QStringLiteral("#%1").arg(color.rgba() & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}
