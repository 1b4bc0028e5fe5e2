/*
 * Turns MathJax's SVG text into a tree of nodes and paints that tree with QPainter. SvgReader
 * walks the XML once, depth first: each supported element becomes a node, and definitions are
 * stored as outlines that later use elements copy, so a definition has to come before its use.
 * Colours stay symbolic in the tree and are resolved during painting, when paintNode hands the
 * paint in force down from parent to child. That keeps the finished drawing independent of size
 * and colour, and painting leaves it unchanged.
 */
#include "formula/formula_drawing.h"

#include "formula/formula_font.h"
#include "formula/mathjax_glyph_outlines.h"
#include "formula/svg_path_data.h"

#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

using Node = FormulaDrawing::Node;
using Paint = FormulaDrawing::Paint;

// A length such as "2.149ex", "1000px" or "27.5"; the unit is dropped.
std::optional<qreal> lengthValue(QStringView text)
{
    // Only trailing letters are cut, so "2.149ex" gives 2.149 while a percentage still fails to
    // parse and yields nothing, as does an empty text.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isLetter())
        --end;
    bool ok = false;
    const qreal value = text.first(end).trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A missing or unreadable attribute counts as 0, so callers can't tell it from a written zero;
// fromSvg uses lengthValue directly where that matters.
qreal number(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    return lengthValue(attributes.value(name)).value_or(0);
}

std::optional<QRectF> viewBox(QStringView text)
{
    const QStringList parts = text.toString().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    qreal values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Callers divide by the width and height, so a box without a positive area is refused here.
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

// The transform attribute: translate, scale, rotate and matrix, applied in the
// order written (the last one first to the element's points).
QTransform transformValue(QStringView text)
{
    static const QRegularExpression function(QStringLiteral("(\\w+)\\s*\\(([^)]*)\\)"));
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    // QTransform's own translate, scale and rotate act before what is already there, which is the
    // nesting SVG asks for. For "translate(10,0) scale(2)" a point at x = 3 is first doubled to 6,
    // then moved to 16.
    QTransform transform;
    auto matches = function.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QStringList parts = match.captured(2).split(separators, Qt::SkipEmptyParts);
        QList<qreal> args;
        for (const QString &part : parts)
            args.append(part.toDouble());
        const QString name = match.captured(1);
        // A missing second argument means 0 for translate and the same factor again for scale.
        // Functions with another name or an unsuitable argument count are passed over.
        if (name == QLatin1String("translate") && !args.isEmpty())
            transform.translate(args[0], args.value(1, 0));
        else if (name == QLatin1String("scale") && !args.isEmpty())
            transform.scale(args[0], args.value(1, args[0]));
        else if (name == QLatin1String("rotate") && args.size() == 1)
            transform.rotate(args[0]);
        else if (name == QLatin1String("matrix") && args.size() == 6)
            transform = QTransform(args[0], args[1], args[2], args[3], args[4], args[5]) * transform;
    }
    return transform;
}

// An absent attribute and a colour Qt can't read both give the default Paint, which inherits. The
// keywords have to be tested before the colour lookup: "none" is no colour name and would
// otherwise end up inheriting.
Paint paintValue(QStringView text)
{
    if (text.isEmpty())
        return {};
    if (text == QLatin1String("none") || text == QLatin1String("transparent"))
        return {Paint::Kind::None, {}};
    if (text == QLatin1String("currentColor"))
        return {Paint::Kind::Current, {}};
    const QColor color = QColor::fromString(text);
    return color.isValid() ? Paint{Paint::Kind::Fixed, color} : Paint{};
}

// What every element may carry: its transform and its paint.
Node nodeOf(Node::Kind kind, const QXmlStreamAttributes &attributes)
{
    Node node;
    node.kind = kind;
    node.transform = transformValue(attributes.value(QLatin1String("transform")));
    node.fill = paintValue(attributes.value(QLatin1String("fill")));
    node.stroke = paintValue(attributes.value(QLatin1String("stroke")));
    // Left unset when the attribute is absent, so that the parent's width holds; a stored 0 would
    // switch the stroke off.
    if (attributes.hasAttribute(QLatin1String("stroke-width")))
        node.strokeWidth = number(attributes, QLatin1String("stroke-width"));
    return node;
}

// Reads the elements of the drawing; defs are kept by id for use elements.
class SvgReader
{
public:
    SvgReader(const QString &svg, MathJaxGlyphOutlines &glyphs)
        : m_xml(svg)
        , m_glyphs(glyphs)
    {
    }

    // Shared with fromSvg, which reads the root element itself and then lets readChildren continue
    // from the same position.
    QXmlStreamReader &xml() { return m_xml; }

    // The children of the element just started, up to its end.
    void readChildren(Node &parent)
    {
        // Returns false at the parent's end tag, but also on an XML error, which is why fromSvg
        // checks for errors afterwards.
        while (m_xml.readNextStartElement()) {
            if (auto child = readElement())
                parent.children.push_back(std::move(*child));
        }
    }

private:
    // Each branch must leave the reader at the end tag of the element it was called for, through
    // readChildren, skipCurrentElement or readElementText. Otherwise readChildren would take that
    // end tag for its parent's and drop the remaining siblings.
    std::optional<Node> readElement()
    {
        const QStringView name = m_xml.name();
        // Copied before the reader moves on, because the use branch still needs the values after
        // skipping its element.
        const QXmlStreamAttributes attributes = m_xml.attributes();
        if (name == QLatin1String("g")) {
            Node group = nodeOf(Node::Kind::Group, attributes);
            readChildren(group);
            return group;
        }
        if (name == QLatin1String("svg"))
            return readViewport(attributes);
        if (name == QLatin1String("defs")) {
            readDefinitions();
            return std::nullopt;
        }
        if (name == QLatin1String("path")) {
            Node path = nodeOf(Node::Kind::Path, attributes);
            path.path = parseSvgPathData(attributes.value(QLatin1String("d")));
            m_xml.skipCurrentElement();
            return path;
        }
        if (name == QLatin1String("use")) {
            QStringView reference = attributes.value(QLatin1String("xlink:href"));
            if (reference.isEmpty())
                reference = attributes.value(QLatin1String("href"));
            m_xml.skipCurrentElement();
            // Drops the leading "#" to get the id; the qMin keeps an empty reference from being
            // sliced past its end. The "#" itself is checked below, so a reference without one
            // finds nothing.
            const auto found = m_definitions.constFind(
                reference.sliced(qMin<qsizetype>(1, reference.size())).toString());
            if (!reference.startsWith(u'#') || found == m_definitions.constEnd())
                return std::nullopt;
            Node use = nodeOf(Node::Kind::Path, attributes);
            // In a QTransform product the left factor acts first: the outline is shifted by x and
            // y, then the element's transform applies to the shifted shape.
            use.transform = QTransform::fromTranslate(number(attributes, QLatin1String("x")),
                                                      number(attributes, QLatin1String("y")))
                * transformValue(attributes.value(QLatin1String("transform")));
            // The outline goes into the node, so painting needs no lookup and the definitions can
            // go away with the reader.
            use.path = *found;
            return use;
        }
        if (name == QLatin1String("rect")) {
            Node rect = nodeOf(Node::Kind::Rect, attributes);
            rect.rect = QRectF(number(attributes, QLatin1String("x")), number(attributes, QLatin1String("y")),
                               number(attributes, QLatin1String("width")), number(attributes, QLatin1String("height")));
            m_xml.skipCurrentElement();
            return rect;
        }
        if (name == QLatin1String("line")) {
            Node line = nodeOf(Node::Kind::Line, attributes);
            line.line = QLineF(number(attributes, QLatin1String("x1")), number(attributes, QLatin1String("y1")),
                               number(attributes, QLatin1String("x2")), number(attributes, QLatin1String("y2")));
            m_xml.skipCurrentElement();
            return line;
        }
        if (name == QLatin1String("text"))
            return readText(attributes);
        m_xml.skipCurrentElement();
        return std::nullopt;
    }

    // A nested svg: placed at x, y, clipped to its width and height, its viewBox
    // scaled into them (preserveAspectRatio's default, xMidYMid meet, or none).
    Node readViewport(const QXmlStreamAttributes &attributes)
    {
        Node viewport = nodeOf(Node::Kind::Group, attributes);
        const QRectF bounds(0, 0, number(attributes, QLatin1String("width")),
                            number(attributes, QLatin1String("height")));
        viewport.transform = QTransform::fromTranslate(number(attributes, QLatin1String("x")),
                                                       number(attributes, QLatin1String("y")));
        viewport.clip = bounds;
        // Without a usable viewBox the transform stays the identity and the children are drawn in
        // the viewport's own units.
        if (const auto box = viewBox(attributes.value(QLatin1String("viewBox")))) {
            qreal sx = bounds.width() / box->width();
            qreal sy = bounds.height() / box->height();
            QPointF offset;
            if (attributes.value(QLatin1String("preserveAspectRatio")) != QLatin1String("none")) {
                // The smaller factor makes the whole box fit, and the rest is split evenly on both
                // sides. A 100 × 200 box in 300 × 300 has factors 3 and 1.5; 1.5 is taken, giving
                // a width of 150 and an offset of 75 on the left.
                const qreal scale = qMin(sx, sy);
                offset = QPointF((bounds.width() - box->width() * scale) / 2,
                                 (bounds.height() - box->height() * scale) / 2);
                sx = sy = scale;
            }
            // The box's corner goes to the origin before scaling, and the offset comes last
            // because it is measured in viewport units.
            viewport.viewBoxTransform = QTransform::fromTranslate(-box->x(), -box->y()) * QTransform::fromScale(sx, sy)
                * QTransform::fromTranslate(offset.x(), offset.y());
        }
        readChildren(viewport);
        return viewport;
    }

    // Stores direct path children that carry an id; a path nested deeper is skipped along with its
    // parent. If an id occurs twice, the later outline replaces the earlier one.
    void readDefinitions()
    {
        while (m_xml.readNextStartElement()) {
            const QXmlStreamAttributes attributes = m_xml.attributes();
            if (m_xml.name() == QLatin1String("path") && attributes.hasAttribute(QLatin1String("id"))) {
                const QStringView id = attributes.value(QLatin1String("id"));
                const QStringView data = attributes.value(QLatin1String("d"));
                m_definitions.insert(id.toString(), data.isEmpty() ? m_glyphs.outline(id) : parseSvgPathData(data));
            }
            m_xml.skipCurrentElement();
        }
    }

    Node readText(const QXmlStreamAttributes &attributes)
    {
        Node text = nodeOf(Node::Kind::Text, attributes);
        // Puts the start of the baseline at x, y inside the element's transform, so that paintNode
        // can draw the text at the origin.
        text.transform = QTransform::fromTranslate(number(attributes, QLatin1String("x")),
                                                   number(attributes, QLatin1String("y")))
            * text.transform;
        const qreal size = lengthValue(attributes.value(QLatin1String("font-size"))).value_or(1000);
        text.font = formulaTextFont(attributes.value(QLatin1String("font-family")).toString(),
                                    attributes.value(QLatin1String("font-weight")) == QLatin1String("bold"),
                                    attributes.value(QLatin1String("font-style")) == QLatin1String("italic"), size);
        // Collects the text of nested elements too and leaves the reader at the end tag.
        text.text = m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
        return text;
    }

    QXmlStreamReader m_xml;
    MathJaxGlyphOutlines &m_glyphs;
    QHash<QString, QPainterPath> m_definitions;
};

// The paint in force: an element's own, else its parent's.
struct PaintState
{
    QColor fill; // invalid: none
    QColor stroke; // invalid: none
    qreal strokeWidth = 1;
};

// An invalid colour stands for no paint, and children that inherit it get no paint either.
QColor resolve(const Paint &paint, const QColor &inherited, const QColor &current)
{
    switch (paint.kind) {
    case Paint::Kind::Inherit:
        return inherited;
    case Paint::Kind::None:
        return {};
    case Paint::Kind::Current:
        return current;
    case Paint::Kind::Fixed:
        return paint.color;
    }
    return inherited;
}

// The state comes by value, so a node's changes reach its children but not its siblings; save and
// restore do the same for the painter's transform and clip.
void paintNode(QPainter *painter, const Node &node, PaintState state, const QColor &current)
{
    state.fill = resolve(node.fill, state.fill, current);
    state.stroke = resolve(node.stroke, state.stroke, current);
    state.strokeWidth = node.strokeWidth.value_or(state.strokeWidth);

    painter->save();
    // The order matters: the clip is given in the viewport's units, so it is set after the node is
    // placed and before the viewBox scaling changes those units.
    painter->setTransform(node.transform, true);
    if (node.clip)
        painter->setClipRect(*node.clip, Qt::IntersectClip);
    painter->setTransform(node.viewBoxTransform, true);
    // A QPen of width 0 still draws a one-pixel line, so a zero width has to become NoPen.
    const QPen pen = state.stroke.isValid() && state.strokeWidth > 0 ? QPen(state.stroke, state.strokeWidth)
                                                                     : QPen(Qt::NoPen);
    const QBrush brush = state.fill.isValid() ? QBrush(state.fill) : QBrush(Qt::NoBrush);
    switch (node.kind) {
    case Node::Kind::Group:
        for (const Node &child : node.children)
            paintNode(painter, child, state, current);
        break;
    case Node::Kind::Path:
        painter->fillPath(node.path, brush);
        if (pen.style() != Qt::NoPen)
            painter->strokePath(node.path, pen);
        break;
    case Node::Kind::Rect:
        painter->setPen(pen);
        painter->setBrush(brush);
        painter->drawRect(node.rect);
        break;
    case Node::Kind::Line:
        // A line has no area to fill; without a stroke it takes the fill colour, which starts out
        // as the formula's colour.
        painter->setPen(pen.style() == Qt::NoPen ? QPen(state.fill, state.strokeWidth) : pen);
        painter->drawLine(node.line);
        break;
    case Node::Kind::Text:
        if (state.fill.isValid()) {
            painter->setFont(node.font);
            // QPainter draws text with the pen, so the SVG fill becomes the pen colour here.
            painter->setPen(state.fill);
            painter->drawText(QPointF(0, 0), node.text);
        }
        break;
    }
    painter->restore();
}

} // namespace

std::shared_ptr<const FormulaDrawing> FormulaDrawing::fromSvg(const QString &svg, MathJaxGlyphOutlines &glyphs)
{
    SvgReader reader(svg, glyphs);
    QXmlStreamReader &xml = reader.xml();
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("svg"))
        return nullptr;
    const QXmlStreamAttributes attributes = xml.attributes();
    const auto width = lengthValue(attributes.value(QLatin1String("width")));
    const auto height = lengthValue(attributes.value(QLatin1String("height")));
    const auto box = viewBox(attributes.value(QLatin1String("viewBox")));
    // Paint divides by the box's size, and callers get the width and height as they are, so a
    // drawing lacking any of them is not made.
    if (!width || !height || !box || *width <= 0 || *height <= 0)
        return nullptr;

    static const QRegularExpression verticalAlign(QStringLiteral("vertical-align:\\s*([-+0-9.eE]+)ex"));
    const QRegularExpressionMatch align = verticalAlign.match(attributes.value(QLatin1String("style")));

    auto drawing = std::make_shared<FormulaDrawing>();
    drawing->m_widthEx = *width;
    drawing->m_heightEx = *height;
    // The sign is turned: "vertical-align: -0.566ex" gives a depth of 0.566. Without such a style
    // the formula sits on the baseline with depth 0.
    drawing->m_depthEx = align.hasMatch() ? -align.captured(1).toDouble() : 0;
    drawing->m_viewBox = *box;
    reader.readChildren(drawing->m_root);
    // Checked only after reading, since broken or truncated XML ends the loops just as a proper
    // end tag does; the partly read drawing is dropped.
    if (xml.hasError())
        return nullptr;
    return drawing;
}

void FormulaDrawing::paint(QPainter *painter, const QRectF &target, const QColor &color) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Points pass through these three calls from last to first: box corner to the origin, scaling,
    // then the move to target. With a box of 0 -750 1000 1000 and a 20 × 20 target at (5, 5), the
    // origin lands at (5, 20), since 750 × 0.02 + 5 = 20.
    painter->translate(target.topLeft());
    painter->scale(target.width() / m_viewBox.width(), target.height() / m_viewBox.height());
    painter->translate(-m_viewBox.topLeft());
    // Painting starts with the fill in the formula's colour and no stroke, which holds until a
    // node sets its own.
    paintNode(painter, m_root, PaintState{color, QColor(), 1}, color);
    painter->restore();
}
