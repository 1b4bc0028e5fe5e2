#include "formula/formula_drawing.h"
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
            "</g></svg>"_s);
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
        QVERIFY(!FormulaDrawing::fromSvg(svg));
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
};

QTEST_MAIN(TestFormulaDrawing)
#include "test_formula_drawing.moc"
