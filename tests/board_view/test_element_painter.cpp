/*
 * Checks board painting by reading pixels back from small 100 by 100 images. Helpers build shared,
 * immutable paint contents, and render() paints a list of them in order onto one transparent
 * image, so a later element acts on what earlier ones left. The geometry and eraser tests probe
 * single points of the result. The layer test instead drives CommittedLayer through two sync()
 * calls and compares its image with that of a new layer synced once. Data rows are handed to the
 * slot of the same name without the _data suffix.
 */
#include "board_view/committed_layer.h"
#include "board_view/element_painter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

using Points = QList<QPoint>;

// Opaque black, so a stroke differs from a transparent image by its alpha and from a white one by
// its colour.
PaintStyle stroke(float width)
{
    PaintStyle paint;
    paint.strokeWidth = width;
    paint.color = 0xFF000000U;
    return paint;
}

PaintContentPtr share(PaintContent content)
{
    return std::make_shared<const PaintContent>(std::move(content));
}

// Values left out of the braces become zero, so a step names just the leading ones it needs, as
// the shift row does with two of six.
PathStep step(PathStepType type, std::array<double, 6> values, bool flag = false, bool flag2 = false)
{
    return PathStep{type, values, flag, flag2};
}

SimpleLine pathLine(std::vector<PathStep> steps, float width = 2)
{
    SimpleLine line;
    line.path.steps = std::move(steps);
    line.paint = stroke(width);
    return line;
}

QImage blankImage()
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // A QImage of a given size starts with undefined pixels; without the fill, painted() could
    // report ink where nothing was drawn.
    image.fill(Qt::transparent);
    return image;
}

QImage render(const std::vector<PaintContentPtr> &elements)
{
    QImage image = blankImage();
    QPainter painter(&image);
    for (const PaintContentPtr &element : elements)
        paintElement(painter, *element);
    return image;
}

// Partial coverage from antialiasing counts as ink too, so a point listed as blank must be wholly
// untouched.
bool painted(const QImage &image, QPoint at)
{
    return qAlpha(image.pixel(at)) > 0;
}

} // namespace

// Lets the pointer type be a column of a test data table, which stores values through the
// meta-type system.
Q_DECLARE_METATYPE(PaintContentPtr)

class TestElementPainter : public QObject
{
    Q_OBJECT

private slots:
    // Each element paints where its geometry lies and nowhere near where it does not.
    void elementsPaintTheirGeometry_data()
    {
        QTest::addColumn<PaintContentPtr>("element");
        QTest::addColumn<Points>("inked");
        QTest::addColumn<Points>("blank");

        // The corners run from bottom right to top left, so the row also covers a drag made
        // backwards. The edges lie at x 20 and 80 and at y 20 and 60.
        QTest::newRow("rectangle edges, empty inside")
            << share(RectangleContent{{80, 60}, {20, 20}, stroke(2)}) << Points{{20, 40}, {80, 40}, {50, 20}, {50, 60}}
            << Points{{50, 40}, {10, 40}, {90, 40}};

        PaintStyle fill = stroke(1);
        fill.style = PaintingStyle::fill;
        QTest::newRow("filled rectangle")
            << share(RectangleContent{{20, 20}, {80, 60}, fill}) << Points{{50, 40}} << Points{{50, 70}};

        // With radius 30 about (50, 50), the point (75, 25) is about 35 from the centre: inside
        // the bounding square but outside the circle.
        CircleContent circle{false, true, {}, 30, {50, 50}, {80, 50}, stroke(2)};
        QTest::newRow("circle around the start point")
            << share(circle) << Points{{80, 50}, {50, 20}, {20, 50}} << Points{{50, 50}, {75, 25}};

        // The drag box (10, 30) to (90, 70) gives half axes of 40 and 20 about (50, 50), so the
        // outline crosses the four middle points of its sides.
        CircleContent ellipse{true, false, {50, 50}, 0, {10, 30}, {90, 70}, stroke(2)};
        QTest::newRow("ellipse inscribed in the drag")
            << share(ellipse) << Points{{10, 50}, {90, 50}, {50, 30}, {50, 70}} << Points{{50, 50}, {50, 20}};

        // The ends are 60 apart and both radii are 30, so the arc is a half circle about (50, 50).
        // This row and the next differ just in the last flag, which picks the half through (50,
        // 20) or the one through (50, 80).
        QTest::newRow("arc to point, clockwise over the top") << share(
            pathLine({PathStep::moveTo({20, 50}), step(PathStepType::arcToPoint, {80, 50, 30, 30, 0}, false, true)}))
                                                              << Points{{50, 20}} << Points{{50, 80}, {50, 50}};
        QTest::newRow("arc to point, anticlockwise under the bottom") << share(
            pathLine({PathStep::moveTo({20, 50}), step(PathStepType::arcToPoint, {80, 50, 30, 30, 0}, false, false)}))
                                                                      << Points{{50, 80}} << Points{{50, 20}, {50, 50}};
        // The circle has radius 30 about (50, 50). Since y grows downwards, a positive sweep runs
        // from (80, 50) through about (71, 71) to (50, 80); a sweep the other way would ink (71,
        // 29).
        QTest::newRow("arc in a rectangle, a quarter turn from 3 o'clock")
            << share(pathLine({step(PathStepType::arcTo, {20, 20, 80, 80, 0, M_PI / 2}, true)}))
            << Points{{71, 71}, {80, 50}, {50, 80}} << Points{{71, 29}, {29, 71}};

        // The middle of the conic lies at y = (80 + 2w * 20 + 80) / (2 + 2w), about 55.1. With the
        // weight ignored it would be a plain quadratic with its middle at y = 50, which is why
        // (50, 50) must stay blank.
        const double w = std::sqrt(0.5);
        QTest::newRow("conic with its weight")
            << share(pathLine({PathStep::moveTo({20, 80}), step(PathStepType::conicTo, {50, 20, 80, 80, w})}))
            << Points{{50, 55}} << Points{{50, 50}, {50, 60}};

        // Added to the pen at (10, 10), the shift would reach (50, 50). That point must stay
        // blank, and the line must still run along y = 10.
        QTest::newRow("shift leaves the path where it was") << share(
            pathLine({PathStep::moveTo({10, 10}), step(PathStepType::shift, {40, 40}), PathStep::lineTo({90, 10})}))
                                                            << Points{{50, 10}} << Points{{50, 50}, {90, 50}};

        SmoothLine brush;
        brush.useBezierCurve = false;
        brush.points = {{10, 50}, {30, 50}, {50, 50}, {70, 50}, {90, 50}};
        // One width for each point. Near x = 80 the half width is 10, which covers y 42 and 58;
        // near x = 20 it is 1, which does not. The paint's own width of 2 could not produce the
        // wide end.
        brush.strokeWidths = {2, 2, 2, 20, 20};
        brush.paint = stroke(2);
        QTest::newRow("brush widens where its widths grow")
            << share(brush) << Points{{20, 50}, {80, 58}, {80, 42}} << Points{{20, 58}, {20, 42}};

        QTest::newRow("empty content") << share(EmptyContent{}) << Points{} << Points{{50, 50}};
    }

    void elementsPaintTheirGeometry()
    {
        QFETCH(PaintContentPtr, element);
        QFETCH(Points, inked);
        QFETCH(Points, blank);

        const QImage image = render({element});
        for (const QPoint &point : inked)
            QVERIFY2(painted(image, point),
                     qPrintable(QStringLiteral("nothing at %1,%2").arg(point.x()).arg(point.y())));
        for (const QPoint &point : blank)
            QVERIFY2(!painted(image, point), qPrintable(QStringLiteral("ink at %1,%2").arg(point.x()).arg(point.y())));
    }

    // The eraser clears the layer under its path whatever blend mode its
    // paint keeps; on an opaque surface it paints the background colour.
    void eraserClearsWhatLiesUnder()
    {
        const PaintContentPtr line = share(StraightLine{{10, 50}, {90, 50}, stroke(6)});
        EraserContent eraser;
        eraser.path.steps = {PathStep::moveTo({50, 10}), PathStep::lineTo({50, 90})};
        eraser.paint = stroke(10);
        // Pins the precondition: the paint asks for ordinary blending, so the clearing seen below
        // has to come from the content being an eraser.
        QCOMPARE(eraser.paint.blendMode, BlendMode::srcOver);

        // The eraser covers x 45 to 55, so it cuts the line in the middle and must leave both
        // sides standing.
        const QImage layer = render({line, share(eraser)});
        QCOMPARE(qAlpha(layer.pixel(50, 50)), 0);
        QVERIFY(painted(layer, {20, 50}));
        QVERIFY(painted(layer, {80, 50}));

        QImage surface = blankImage();
        surface.fill(Qt::white);
        QPainter painter(&surface);
        paintElement(painter, *line);
        paintElementOnBackground(painter, eraser, Qt::white);
        painter.end();
        // The comparison includes alpha, so a transparent hole in the surface would fail here as
        // surely as leftover black.
        QCOMPARE(surface.pixel(50, 50), QColor(Qt::white).rgba());
        QCOMPARE(surface.pixel(20, 50), QColor(Qt::black).rgba());
    }

    // Appending paints only the new elements; anything else renders again.
    // Either way the layer must look exactly like a fresh render.
    void committedLayerMatchesAFreshRender_data()
    {
        // The rows below reuse these same pointers in both lists, so an element that stays is the
        // very same object before and after.
        const PaintContentPtr a = share(StraightLine{{10, 10}, {90, 10}, stroke(4)});
        const PaintContentPtr b = share(RectangleContent{{20, 30}, {80, 70}, stroke(4)});
        const PaintContentPtr c = share(StraightLine{{10, 90}, {90, 90}, stroke(4)});
        EraserContent eraser;
        eraser.path.steps = {PathStep::moveTo({50, 0}), PathStep::lineTo({50, 100})};
        eraser.paint = stroke(12);
        const PaintContentPtr e = share(eraser);
        using List = std::vector<PaintContentPtr>;

        QTest::addColumn<List>("before");
        QTest::addColumn<List>("after");
        QTest::addColumn<double>("afterScale");
        QTest::addColumn<bool>("rendersAgain");

        QTest::newRow("appended element") << List{a} << List{a, b} << 1.0 << false;
        // The eraser crosses both older elements, so painting it on its own must still cut into
        // what the layer already holds.
        QTest::newRow("appended eraser") << List{a, b} << List{a, b, e} << 1.0 << false;
        QTest::newRow("nothing new") << List{a, b} << List{a, b} << 1.0 << false;
        QTest::newRow("element hidden") << List{a, b} << List{a} << 1.0 << true;
        QTest::newRow("hidden then another committed") << List{a, b} << List{a, c} << 1.0 << true;
        // The length alone cannot show that the layer is out of date; the first element has been
        // replaced.
        QTest::newRow("same length, other elements") << List{a, b} << List{c, b} << 1.0 << true;
        // The list is unchanged, but pixels made at the old scale cannot be kept.
        QTest::newRow("zoomed") << List{a, b} << List{a, b} << 0.5 << true;
    }

    void committedLayerMatchesAFreshRender()
    {
        using List = std::vector<PaintContentPtr>;
        QFETCH(List, before);
        QFETCH(List, after);
        QFETCH(double, afterScale);
        QFETCH(bool, rendersAgain);

        const QSize size(100, 100);
        CommittedLayer layer;
        // sync() returns true when it renders from scratch, as it must for a layer that has held
        // nothing yet.
        QVERIFY(layer.sync(before, QTransform(), size, 1.0));
        const QTransform afterTransform = QTransform::fromScale(afterScale, afterScale);
        QCOMPARE(layer.sync(after, afterTransform, size, 1.0), rendersAgain);

        CommittedLayer fresh;
        fresh.sync(after, afterTransform, size, 1.0);
        // Compares whole images, so stale ink left by a wrongly skipped render shows up wherever
        // it lies.
        QCOMPARE(layer.image(), fresh.image());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a source file;
// its meta-object code is compiled in here.
QTEST_MAIN(TestElementPainter)
#include "test_element_painter.moc"
