#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

class MathJaxGlyphOutlines;
class QPainter;

// A formula as MathJax's SVG output draws it, read once into shapes ready for
// QPainter: paths (also through use and defs), rectangles, lines and text in
// groups with transforms, and nested svg viewports with their viewBox and clip
// (which MathJax uses for stretchy characters). A path of defs without data is
// the glyph its id names (the typesetter module writes its glyphs so). Fill and
// stroke may be currentColor, the colour the formula is painted in. Elements
// outside that subset are left out.
//
// Sizes are in ex, as MathJax gives them; an ex is 0.442 of the font size.
class FormulaDrawing
{
public:
    // The drawing of one MathJax <svg> element, its glyphs' outlines from
    // glyphs; nothing when the text is not such an element or lacks its size
    // or viewBox.
    static std::shared_ptr<const FormulaDrawing> fromSvg(const QString &svg, MathJaxGlyphOutlines &glyphs);

    static constexpr qreal kExPerEm = 0.442;

    qreal widthEx() const { return m_widthEx; }
    qreal heightEx() const { return m_heightEx; }
    // How far the formula reaches below the baseline (MathJax's vertical-align, negated).
    qreal depthEx() const { return m_depthEx; }

    // Paints the formula into target (its box at the size to show) in color.
    void paint(QPainter *painter, const QRectF &target, const QColor &color) const;

    struct Paint
    {
        enum class Kind { Inherit, None, Current, Fixed };
        Kind kind = Kind::Inherit;
        QColor color;
    };

    struct Node
    {
        enum class Kind { Group, Path, Rect, Line, Text };
        Kind kind = Kind::Group;
        QTransform transform; // placed in its parent by this
        std::optional<QRectF> clip; // a viewport's bounds, after transform
        QTransform viewBoxTransform; // a viewport's viewBox, after the clip
        Paint fill;
        Paint stroke;
        std::optional<qreal> strokeWidth;
        QPainterPath path;
        QRectF rect;
        QLineF line;
        QString text;
        QFont font;
        std::vector<Node> children;
    };

private:
    qreal m_widthEx = 0;
    qreal m_heightEx = 0;
    qreal m_depthEx = 0;
    QRectF m_viewBox;
    Node m_root;
};
