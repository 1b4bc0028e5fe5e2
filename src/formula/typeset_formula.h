#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <memory>

class FormulaDrawing;
class QPainter;

// A typeset formula at a font size and in a colour: its box in logical pixels,
// the baseline within it, and its painting.
class TypesetFormula
{
public:
    TypesetFormula(std::shared_ptr<const FormulaDrawing> drawing, qreal fontPixelSize, const QColor &color);

    QSizeF size() const { return m_size; }
    // The distance from the top of the box down to the baseline.
    qreal ascent() const { return m_ascent; }
    qreal descent() const { return m_size.height() - m_ascent; }

    // Paints the formula with the top left corner of its box at topLeft.
    void paint(QPainter *painter, const QPointF &topLeft) const;

private:
    std::shared_ptr<const FormulaDrawing> m_drawing;
    QColor m_color;
    QSizeF m_size;
    qreal m_ascent = 0;
};
