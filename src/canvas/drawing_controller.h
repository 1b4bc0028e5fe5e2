#pragma once

#include "canvas/drawing_config.h"
#include "canvas/stroke_builder.h"
#include "wire/strokes/paint_content.h"

#include <QObject>
#include <QRectF>

#include <optional>
#include <span>
#include <vector>

// The drawing canvas without its widget: the element history with its cursor,
// undo, redo, clear, bulk add, the drawing configuration and the live stroke.
//
// The history is an ordered list of committed elements; the cursor is how many
// of them are visible (history[0 .. cursor)); elements past it are the redo
// tail. Committing or bulk-adding cuts the tail first.
class DrawingController : public QObject
{
    Q_OBJECT

public:
    // Who changed the committed elements: the local user's input, or content
    // that arrived from elsewhere and replaced the canvas.
    enum class ChangeOrigin { local, remote };
    Q_ENUM(ChangeOrigin)

    explicit DrawingController(QObject *parent = nullptr);

    // --- history ---
    const std::vector<PaintContentPtr> &history() const { return m_history; }
    int historyLength() const { return int(m_history.size()); }
    int cursor() const { return m_cursor; }
    std::span<const PaintContentPtr> visibleElements() const;
    bool canUndo() const { return m_cursor > 0; }
    bool canRedo() const { return m_cursor < historyLength(); }

    // Each emits changed(local) once (nothing happens for an undo or redo
    // with nothing to undo or redo, or a null element).
    void addElement(PaintContentPtr element);
    void addElements(std::vector<PaintContentPtr> elements);
    void undo();
    void redo();
    void clear(); // history emptied, cursor 0; emits changed() even when already empty
    // The history becomes exactly these elements (null ones dropped), all
    // visible, and changed(remote) is emitted once: remote content shown
    // without passing for the local user's edit.
    void replaceAll(std::vector<PaintContentPtr> elements);

    // --- configuration (taken by each element when its drag starts) ---
    const DrawingConfig &config() const { return m_config; }
    void setConfig(const DrawingConfig &config);
    void setTool(DrawingTool tool);
    void setStrokeWidth(float width); // clamped to kMinStrokeWidth..kMaxStrokeWidth
    void setColor(quint32 argb);

    // --- the live stroke (pointer input of the view) ---
    bool isDrawing() const { return m_live.has_value(); }
    // Starts an element at a board position with the current configuration;
    // a stroke already in progress is dropped.
    void beginStroke(QPointF boardPoint, double pressure = 1.0);
    // Emits liveStrokeChanged(area) when the point changed the element.
    void extendStroke(QPointF boardPoint, double pressure = 1.0);
    // Commits the live element (emits changed()); nothing without a stroke.
    void endStroke();
    // Drops the live element without committing.
    void cancelStroke();
    // The element being drawn, or nullptr.
    const PaintContent *liveElement() const;

signals:
    // After every committed element, undo, redo, clear and bulk add (local),
    // and after replaceAll (remote).
    void changed(DrawingController::ChangeOrigin origin);
    void configChanged();
    // The live element changed within `area` (board coordinates); an empty
    // area after begin, end or cancel means "repaint the live layer".
    void liveStrokeChanged(QRectF area);

private:
    void cutRedoTail();

    std::vector<PaintContentPtr> m_history;
    int m_cursor = 0;
    DrawingConfig m_config;
    std::optional<StrokeBuilder> m_live;
};
