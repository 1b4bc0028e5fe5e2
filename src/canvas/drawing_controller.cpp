/*
 * Keeps the committed elements apart from the one being drawn and reports each through its own
 * signal. A drag runs beginStroke, extendStroke, endStroke, and the last hands the finished
 * element to addElement. The cursor stays between 0 and the history length: undo and redo move it
 * by one without touching the elements, while adding and replacing leave it at the end. The
 * setters go through setConfig, which does not affect a stroke already begun.
 */
#include "canvas/drawing_controller.h"

#include <algorithm>
#include <iterator>

DrawingController::DrawingController(QObject *parent)
    : QObject(parent)
{
}

std::span<const PaintContentPtr> DrawingController::visibleElements() const
{
    return std::span<const PaintContentPtr>(m_history).first(std::size_t(m_cursor));
}

void DrawingController::cutRedoTail()
{
    m_history.resize(std::size_t(m_cursor));
}

void DrawingController::addElement(PaintContentPtr element)
{
    if (!element)
        return;
    // The redo tail goes first, otherwise moving the cursor by one would show an undone element
    // instead of the new one.
    cutRedoTail();
    m_history.push_back(std::move(element));
    ++m_cursor;
    emit changed(ChangeOrigin::local);
}

void DrawingController::addElements(std::vector<PaintContentPtr> elements)
{
    std::erase(elements, nullptr);
    cutRedoTail();
    m_history.insert(m_history.end(), std::make_move_iterator(elements.begin()),
                     std::make_move_iterator(elements.end()));
    m_cursor = historyLength();
    emit changed(ChangeOrigin::local);
}

void DrawingController::undo()
{
    if (!canUndo())
        return;
    --m_cursor;
    emit changed(ChangeOrigin::local);
}

void DrawingController::redo()
{
    if (!canRedo())
        return;
    ++m_cursor;
    emit changed(ChangeOrigin::local);
}

void DrawingController::clear()
{
    m_history.clear();
    m_cursor = 0;
    emit changed(ChangeOrigin::local);
}

// A stroke in progress is not touched and lands on top of the new elements when it ends.
void DrawingController::replaceAll(std::vector<PaintContentPtr> elements)
{
    std::erase(elements, nullptr);
    m_history = std::move(elements);
    m_cursor = historyLength();
    emit changed(ChangeOrigin::remote);
}

void DrawingController::setConfig(const DrawingConfig &config)
{
    DrawingConfig clamped = config;
    // Clamping comes before the comparison, so asking for width 80 while it is already 50 emits
    // nothing.
    clamped.paint.strokeWidth = std::clamp(config.paint.strokeWidth, kMinStrokeWidth, kMaxStrokeWidth);
    if (clamped == m_config)
        return;
    m_config = clamped;
    emit configChanged();
}

void DrawingController::setTool(DrawingTool tool)
{
    DrawingConfig config = m_config;
    config.tool = tool;
    setConfig(config);
}

void DrawingController::setStrokeWidth(float width)
{
    DrawingConfig config = m_config;
    config.paint.strokeWidth = width;
    setConfig(config);
}

void DrawingController::setColor(quint32 argb)
{
    DrawingConfig config = m_config;
    config.paint.color = argb;
    setConfig(config);
}

void DrawingController::beginStroke(QPointF boardPoint, double pressure)
{
    m_live.emplace(m_config, boardPoint, pressure);
    emit liveStrokeChanged({});
}

void DrawingController::extendStroke(QPointF boardPoint, double pressure)
{
    if (!m_live)
        return;
    const QRectF area = m_live->extend(boardPoint, pressure);
    // An empty area stands for a repaint of the whole live layer, so a point the builder dropped
    // is not signalled.
    if (!area.isEmpty())
        emit liveStrokeChanged(area);
}

void DrawingController::endStroke()
{
    if (!m_live)
        return;
    PaintContentPtr element = m_live->finish();
    // The live stroke is gone before changed() is emitted, so listeners find isDrawing() false and
    // don't see the element twice.
    m_live.reset();
    emit liveStrokeChanged({});
    addElement(std::move(element));
}

void DrawingController::cancelStroke()
{
    if (!m_live)
        return;
    m_live.reset();
    emit liveStrokeChanged({});
}

const PaintContent *DrawingController::liveElement() const
{
    return m_live ? &m_live->current() : nullptr;
}
