/*
 * Scales a drawing measured in ex to pixels once, at construction, so painting only places the
 * finished box.
 */
#include "formula/typeset_formula.h"

#include "formula/formula_drawing.h"

#include <QRectF>

TypesetFormula::TypesetFormula(std::shared_ptr<const FormulaDrawing> drawing, qreal fontPixelSize, const QColor &color)
    : m_drawing(std::move(drawing))
    , m_color(color)
{
    const qreal pixelsPerEx = fontPixelSize * FormulaDrawing::kExPerEm;
    m_size = QSizeF(m_drawing->widthEx(), m_drawing->heightEx()) * pixelsPerEx;
    // Depth is the part below the baseline: 3 ex high with 1 ex of depth leaves 2 ex of ascent.
    m_ascent = (m_drawing->heightEx() - m_drawing->depthEx()) * pixelsPerEx;
}

void TypesetFormula::paint(QPainter *painter, const QPointF &topLeft) const
{
    m_drawing->paint(painter, QRectF(topLeft, m_size), m_color);
}
