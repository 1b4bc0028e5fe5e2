#include "formula/formula_drawing.h"
#include "formula/mathjax_glyph_outlines.h"
#include "formula/mathjax_glyph_paths.h"
#include "formula/svg_path_data.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The drawing at ten pixels an ex.
QImage paint(const FormulaDrawing &drawing, const QColor &color)
{
    QImage image(int(drawing.widthEx() * 10), int(drawing.heightEx() * 10), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawing.paint(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())), color);
    return image;
}

QImage blank(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool inked(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 200;
}

} // namespace

class TestFormulaDrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // MathJax's subset: a nested svg places its viewBox (scaled five times here)
    // and clips to its bounds, use draws a path of defs, paint inherits down the
    // tree and may be currentColor or a colour of its own.
    void paintsTheSubset()
    {
        const auto drawing = FormulaDrawing::fromSvg(
            u"<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
            " style=\"vertical-align: -2.5ex;\" width=\"10ex\" height=\"10ex\" viewBox=\"0 0 100 100\">"
            "<defs><path id=\"square\" d=\"M0 0h50v50H0z\"></path></defs>"
            "<g fill=\"currentColor\">"
            "<svg x=\"25\" y=\"0\" width=\"50\" height=\"50\" viewBox=\"0 0 10 10\">"
            "<rect x=\"0\" y=\"0\" width=\"20\" height=\"5\"></rect></svg>"
            "<use xlink:href=\"#square\" transform=\"translate(0,50)\"></use>"
            "<g fill=\"#0000ff\"><rect x=\"60\" y=\"60\" width=\"20\" height=\"20\"></rect></g>"
            "<unknown><rect x=\"90\" y=\"90\" width=\"10\" height=\"10\"></rect></unknown>"
            "</g></svg>"_s,
            m_glyphs);
        QVERIFY(drawing);
        QCOMPARE(drawing->widthEx(), 10.0);
        QCOMPARE(drawing->heightEx(), 10.0);
        QCOMPARE(drawing->depthEx(), 2.5);

        const QImage image = paint(*drawing, Qt::red);
        // The nested rectangle: from x 25, 100 wide in the parent, clipped at x 75.
        QVERIFY(inked(image, 30, 10));
        QVERIFY(inked(image, 70, 20));
        QVERIFY(!inked(image, 80, 10));
        QVERIFY(!inked(image, 30, 30)); // its height of 5 became 25
        QCOMPARE(QColor(image.pixel(30, 10)), QColor(Qt::red));
        // The square from defs, moved down by its use.
        QVERIFY(inked(image, 25, 75));
        QVERIFY(!inked(image, 25, 25));
        QCOMPARE(QColor(image.pixel(70, 70)), QColor(Qt::blue));
        QVERIFY(!inked(image, 95, 95)); // an element outside the subset draws nothing
    }

    void refusesWhatIsNoFormula_data()
    {
        QTest::addColumn<QString>("svg");
        QTest::newRow("empty") << QString();
        QTest::newRow("not svg") << u"<div width=\"1ex\"></div>"_s;
        QTest::newRow("no size") << u"<svg viewBox=\"0 0 10 10\"></svg>"_s;
        QTest::newRow("no viewBox") << u"<svg width=\"1ex\" height=\"1ex\"></svg>"_s;
        QTest::newRow("broken markup") << u"<svg width=\"1ex\" height=\"1ex\" viewBox=\"0 0 1 1\"><g>"_s;
    }

    void refusesWhatIsNoFormula()
    {
        QFETCH(QString, svg);
        QVERIFY(!FormulaDrawing::fromSvg(svg, m_glyphs));
    }

    // A path of defs without data is the glyph its id names, from MathJax's
    // glyph table: the digit one of the normal variant is a stroke standing on
    // the baseline, half an em wide. An id that names no glyph draws nothing.
    void drawsGlyphsById()
    {
        // An em of 1000 units is 20 pixels high; the baseline is the bottom edge.
        const QString svg = u"<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"2ex\" height=\"2ex\" "
                            "viewBox=\"0 -1000 1000 1000\">"
                            "<defs><path id=\"%1\" d=\"\"></path></defs><g fill=\"currentColor\" "
                            "transform=\"scale(1,-1)\"><use xlink:href=\"#%1\"></use></g></svg>"_s;
        const auto drawing = FormulaDrawing::fromSvg(svg.arg(u"MJX-TEX-N-31"_s), m_glyphs);
        QVERIFY(drawing);
        const QImage one = paint(*drawing, Qt::black);
        QVERIFY(inked(one, 5, 10)); // the stem, half way up
        QVERIFY(inked(one, 5, 17)); // and near its foot
        QVERIFY(!inked(one, 5, 3)); // the digit is lower than an em
        QVERIFY(!inked(one, 12, 10)); // and narrower

        for (const QString &id : {u"MJX-TEX-N-110000"_s, u"MJX-TEX-X-31"_s, u"MJX-TEX-N-"_s, u"MJX-31"_s, u"glyph"_s}) {
            QVERIFY2(m_glyphs.outline(id).isEmpty(), qPrintable(id));
            const auto nothing = FormulaDrawing::fromSvg(svg.arg(id), m_glyphs);
            QVERIFY(nothing);
            const QImage none = paint(*nothing, Qt::black);
            QVERIFY2(none == blank(none.size()), qPrintable(id));
        }
    }

    // The table is sorted as its lookup needs, and each glyph's path data lies
    // within the table's text and reads into an outline.
    void keepsAWellFormedGlyphTable()
    {
        const MathJaxGlyphTable &table = mathJaxGlyphTable();
        QVERIFY(table.glyphs.size() > 1000);
        for (std::size_t i = 1; i < table.glyphs.size(); ++i) {
            const MathJaxGlyph &before = table.glyphs[i - 1];
            const MathJaxGlyph &glyph = table.glyphs[i];
            QVERIFY(before.variant < glyph.variant || (before.variant == glyph.variant && before.code < glyph.code));
        }
        for (const MathJaxGlyph &glyph : table.glyphs) {
            QVERIFY(glyph.variant < table.variants.size());
            QVERIFY(glyph.path < table.paths.size());
        }
        for (const MathJaxGlyphPathSpan &span : table.paths) {
            QVERIFY(std::size_t(span.offset) + span.length <= table.pathText.size());
            QVERIFY(table.pathText.substr(span.offset, 1) == "M");
            QVERIFY(table.pathText.substr(span.offset + span.length - 1, 1) == "Z");
        }
    }

    // Relative commands, repeated pairs after a move, and the smooth curve forms
    // reflect the previous control point.
    void readsPathData()
    {
        const QPainterPath box = parseSvgPathData(u"m10,10 20 0v20h-20z"_s);
        QCOMPARE(box.boundingRect(), QRectF(10, 10, 20, 20));
        QVERIFY(box.contains(QPointF(20, 20)));

        const QPainterPath smooth = parseSvgPathData(u"M0 0Q10 10 20 0T40 0"_s);
        // The second curve's control point is the first's reflected, (30, -10): it bulges up as the first down.
        QCOMPARE(smooth.boundingRect(), QRectF(0, -5, 40, 10));

        // Unknown commands stop the path, keeping what came before.
        QCOMPARE(parseSvgPathData(u"M0 0L5 5A1 1 0 0 0 9 9"_s).elementCount(), 2);
        QCOMPARE(parseSvgPathData(u"M0 0L5 x"_s).elementCount(), 1);
    }

private:
    MathJaxGlyphOutlines m_glyphs;
};

QTEST_MAIN(TestFormulaDrawing)
#include "test_formula_drawing.moc"
