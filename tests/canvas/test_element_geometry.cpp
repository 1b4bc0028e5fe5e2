/*
 * Checks the conversion of board elements into Qt painting data, and the view transform that
 * places the board on screen. Most tests write a short list of path steps, turn it into a
 * QPainterPath and compare points on that path with a shape that can be worked out by hand. Curves
 * are judged by their distance from an ideal circle, since a painter path stores cubic curves and
 * can only approximate one. The last tests follow single points through ViewTransform's pan, zoom
 * and quarter turns.
 */
#include "canvas/element_geometry.h"
#include "canvas/view_transform.h"

#include <QLineF>
#include <QTest>

#include <cmath>

namespace {

// Steps that need fewer than six numbers leave the rest at zero, and the meaning of the numbers
// and of both flags depends on the type.
PathStep step(PathStepType type, std::array<double, 6> values, bool flag = false, bool flag2 = false)
{
    return PathStep{type, values, flag, flag2};
}

QPainterPath pathOf(std::vector<PathStep> steps)
{
    return painterPathFor(DrawingPath{std::nullopt, std::move(steps)});
}

// Largest distance of sampled path points from `centre`, minus and plus `radius`.
std::pair<double, double> radialError(const QPainterPath &path, QPointF centre, double radius)
{
    // Both extremes start at zero, so low is at most 0 and high at least 0. A path lying wholly
    // outside the circle gives low = 0 and shows its error in high.
    double low = 0;
    double high = 0;
    // Takes 51 samples, so both end points are included.
    for (int i = 0; i <= 50; ++i) {
        const double error = QLineF(centre, path.pointAtPercent(i / 50.0)).length() - radius;
        low = std::min(low, error);
        high = std::max(high, error);
    }
    return {low, high};
}

} // namespace

class TestElementGeometry : public QObject
{
    Q_OBJECT

private slots:
    // A conic of weight cos(45°) is an exact quarter circle.
    void conicWithCircleWeightIsACircularArc()
    {
        // The control point (10, 10) is the corner between the start (10, 0) and the end (0, 10),
        // with the weight as the fifth number.
        const QPainterPath path = pathOf(
            {step(PathStepType::moveTo, {10, 0}), step(PathStepType::conicTo, {10, 10, 0, 10, std::sqrt(0.5)})});
        const auto [low, high] = radialError(path, {0, 0}, 10);
        QVERIFY2(low > -0.01 && high < 0.01, qPrintable(QStringLiteral("%1 %2").arg(low).arg(high)));
        QCOMPARE(path.currentPosition(), QPointF(0, 10));
    }

    void relativeConicStartsAtTheCurrentPoint()
    {
        // The offsets (0, 10) and (-10, 10) are both added to the current point (10, 0), giving
        // the control (10, 10) and the end (0, 10) of the absolute version. The weight is not a
        // coordinate and stays as it is.
        const QPainterPath path = pathOf({step(PathStepType::moveTo, {10, 0}),
                                          step(PathStepType::relativeConicTo, {0, 10, -10, 10, std::sqrt(0.5)})});
        const auto [low, high] = radialError(path, {0, 0}, 10);
        QVERIFY(low > -0.01 && high < 0.01);
    }

    // Clockwise on a y-down board goes over the top from left to right.
    void arcToPointFollowsSweepDirection_data()
    {
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<double>("extremeY");
        QTest::newRow("clockwise") << true << -10.0;
        QTest::newRow("anticlockwise") << false << 10.0;
    }

    void arcToPointFollowsSweepDirection()
    {
        QFETCH(bool, clockwise);
        QFETCH(double, extremeY);
        // The chord from (0, 0) to (20, 0) is exactly the diameter for radius 10, so both
        // directions give a half circle about (10, 0) and only the sweep flag decides which half.
        const QPainterPath path = pathOf(
            {step(PathStepType::moveTo, {0, 0}), step(PathStepType::arcToPoint, {20, 0, 10, 10, 0}, false, clockwise)});
        const auto [low, high] = radialError(path, {10, 0}, 10);
        QVERIFY(low > -0.05 && high < 0.05);
        // Halfway along the half circle lies its extreme point, y = -10 at the top or y = 10 at
        // the bottom.
        const QPointF middle = path.pointAtPercent(0.5);
        QVERIFY2(std::abs(middle.y() - extremeY) < 0.05, qPrintable(QString::number(middle.y())));
        QCOMPARE(path.currentPosition(), QPointF(20, 0));
    }

    // Radii too small for the chord grow until the arc fits (a half ellipse).
    void arcToPointScalesTooSmallRadii()
    {
        const QPainterPath path = pathOf({step(PathStepType::moveTo, {0, 0}),
                                          step(PathStepType::relativeArcToPoint, {20, 0, 1, 1, 0}, false, true)});
        QCOMPARE(path.currentPosition(), QPointF(20, 0));
        // A radius of 1 cannot span a chord of 20, so it grows to 10 and the clockwise arc peaks
        // at y = -10.
        QVERIFY(std::abs(path.boundingRect().top() + 10) < 0.05);
    }

    // arcTo angles are radians, positive clockwise on the board.
    void arcToSweepsClockwiseInRadians()
    {
        // In the box from (0, 0) to (20, 20) angle 0 is the rightmost point (20, 10). A positive
        // quarter turn ends at the lowest point (10, 20), as y points down. No moveTo comes first,
        // so the path's first element is the start of the arc.
        const QPainterPath path = pathOf({step(PathStepType::arcTo, {0, 0, 20, 20, 0, M_PI / 2}, true)});
        QVERIFY(QLineF(path.elementAt(0), QPointF(20, 10)).length() < 1e-9);
        QVERIFY(QLineF(path.currentPosition(), QPointF(10, 20)).length() < 1e-9);
    }

    void relativeStepsAndShift()
    {
        const QPainterPath withShift = pathOf(
            {step(PathStepType::moveTo, {1, 1}), step(PathStepType::shift, {100, 100}),
             step(PathStepType::relativeLineTo, {2, 3}), step(PathStepType::relativeMoveTo, {1, 1}),
             step(PathStepType::relativeQuadraticBezierTo, {1, 0, 2, 2})});
        // The line goes from (1, 1) by (2, 3) to (3, 4), the move by (1, 1) to (4, 5), and the
        // curve by (2, 2) to (6, 7). The shift of (100, 100) moves none of these, and since
        // element 1 is the end of the line, it adds no element either.
        QCOMPARE(withShift.currentPosition(), QPointF(6, 7));
        QCOMPARE(withShift.elementAt(1), QPointF(3, 4));
    }

    void fillTypeApplies()
    {
        DrawingPath path{PathFillType::evenOdd, {PathStep::moveTo({0, 0}), PathStep::lineTo({1, 1})}};
        QCOMPARE(painterPathFor(path).fillRule(), Qt::OddEvenFill);
    }

    void shapesAndEmptyElements()
    {
        QVERIFY(elementPath(EmptyContent{}).isEmpty());
        QVERIFY(elementBounds(EmptyContent{}).isEmpty());
        SimpleLine noPoints;
        // The flag claims points while the list is empty; the path must follow the list and must
        // not read a first point.
        noPoints.hasPoints = true;
        QVERIFY(elementPath(noPoints).isEmpty());

        CircleContent ellipse;
        ellipse.isEllipse = true;
        // The start lies below and to the right of the end, so the expected rectangle with
        // positive size shows that the corners are put in order.
        ellipse.startPoint = {10, 20};
        ellipse.endPoint = {0, 0};
        QCOMPARE(elementPath(ellipse).boundingRect(), QRectF(0, 0, 10, 20));

        CircleContent aroundMidpoint;
        aroundMidpoint.startFromCenter = false;
        aroundMidpoint.center = {5, 5};
        aroundMidpoint.radius = 2;
        QCOMPARE(elementPath(aroundMidpoint).boundingRect(), QRectF(3, 3, 4, 4));
    }

    void paintMapsToPainterSettings()
    {
        QCOMPARE(compositionModeFor(BlendMode::clear), QPainter::CompositionMode_Clear);
        QCOMPARE(compositionModeFor(BlendMode::srcOver), QPainter::CompositionMode_SourceOver);
        PaintStyle inverted;
        inverted.invertColors = true;
        QCOMPARE(penFor(inverted, 3).color(), QColor::fromRgba(0xFFE5E5E5));
        QCOMPARE(penFor(inverted, 3).capStyle(), Qt::RoundCap);
    }

    void viewTransformZoomsAboutTheAnchorAndResets()
    {
        ViewTransform view;
        const QSizeF viewport(400, 300);
        // Panning first gives the zoom an existing offset to respect; from the identity a mistake
        // in combining the two could go unnoticed.
        view.panBy({30, -10});
        const QPointF anchor(100, 80);
        // The inverse transform gives the board point under the anchor before the zoom. Mapping it
        // forward afterwards must return to the anchor, which is what keeps the board still under
        // the pointer.
        const QPointF boardUnderAnchor = view.transform(viewport).inverted().map(anchor);
        view.zoomAt(anchor, 2.5, viewport);
        QCOMPARE(view.scale(), 2.5);
        QVERIFY(QLineF(view.transform(viewport).map(boardUnderAnchor), anchor).length() < 1e-9);

        // A request beyond the limit is clamped to kMaxScale and not ignored.
        view.zoomAt(anchor, 100, viewport);
        QCOMPARE(view.scale(), ViewTransform::kMaxScale);

        view.rotateQuarterTurn();
        QCOMPARE(view.quarterTurns(), 1);
        // By now pan, scale and rotation have all been changed, so the reset has to clear each of
        // them for the identity to hold.
        view.reset();
        QVERIFY(view.isIdentity());
        QVERIFY(view.transform(viewport).isIdentity());
    }

    void quarterTurnRotatesAboutTheViewportCentre()
    {
        ViewTransform view;
        view.rotateQuarterTurn();
        const QTransform t = view.transform({200, 100});
        // The centre of a 200 by 100 viewport is (100, 50), and it must stay where it is.
        QVERIFY(QLineF(t.map(QPointF(100, 50)), QPointF(100, 50)).length() < 1e-9);
        // Clockwise on screen: a point right of the centre moves below it.
        QVERIFY(QLineF(t.map(QPointF(110, 50)), QPointF(100, 60)).length() < 1e-9);
    }
};

QTEST_GUILESS_MAIN(TestElementGeometry)
#include "test_element_geometry.moc"
