#pragma once

#include "board_view/board_input_map.h"
#include "board_view/board_paint.h"
#include "board_view/committed_layer.h"
#include "board_view/fast_room_controls.h"
#include "board_view/laser_trails.h"
#include "board_view/touch_gesture.h"
#include "core/config/app_config.h"
#include "fastboard/fast_room_controller.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QTabletEvent;
class QTouchEvent;

using FastRoomCreationCallback = std::function<void(FastRoomController &)>;

// The interactive board of one board room: it makes the room's controller
// (which joins at once), hands it to `onCreated` once the first join attempt
// has ended (joined or failed), shows the current page and turns pointer
// input into the controller's pointer commands.
//
// Painting, bottom up: white, the page's images (a light placeholder until a
// picture has arrived), the committed strokes from a cached layer that is
// rendered again only when the page, the camera or the size changes (strokes
// added at the end are painted onto it), the strokes in progress (others',
// then this member's own), and the laser pointers with their fading trails. A
// pointer move repaints only the area the new piece of stroke covers.
//
// Input: the board input map's (the left mouse button or a tablet pen,
// pressure ignored, draws with the controller's appliance; the middle or the
// right button, or Space with the left button, pans; the wheel pans, with Ctrl
// it zooms about the pointer); one finger draws, two pan and pinch-zoom. A
// read-only member draws nothing. Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo.
// Pan and zoom are this member's own (the controller's camera): the board's
// presenter sends what it shows, the others follow it until they pan or zoom
// themselves; then "跟随老师" at the top left brings them back.
class FastRoomView : public QWidget
{
    Q_OBJECT

public:
    FastRoomView(FastRoomOptions options, QString viewId, FastRoomCreationCallback onCreated,
                 QString origin = AppConfig::serverOrigin(), FastRoomController::Timing timing = {},
                 QWidget *parent = nullptr);
    ~FastRoomView() override;

    FastRoomController &controller() { return m_controller; }
    QString viewId() const { return m_viewId; }
    // Shown while this member could follow the presenter and does not.
    FastFollowButton *followButton() const { return m_followButton; }

    // Scene ↔ view positions under the current camera.
    QPointF viewPosition(QPointF scenePoint) const;
    QPointF scenePosition(QPointF viewPoint) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Undo and redo keys; Space is the board input map's.
    void keyPressEvent(QKeyEvent *event) override;
    // Pointer, key and focus events go to the board input map first.
    bool event(QEvent *event) override;

private:
    QTransform sceneToView() const;
    void paintImages(QPainter &painter, const QRect &exposed);
    void paintLiveStrokes(QPainter &painter);

    void onSceneChanged(const SceneChange &change);
    void onLiveStrokeChanged(const QString &el);
    void onLaserChanged(const QString &uid);
    // Repaints a scene area, widened by `reach` view pixels.
    void updateSceneArea(const QRectF &sceneArea, double reach = 1);
    void repaintTrails();

    BoardInputMap::Handlers inputHandlers();
    // Pointer input from any device, in view coordinates.
    void pointerBegin(QPointF viewPoint);
    void pointerMove(QPointF viewPoint);
    void pointerEnd(QPointF viewPoint);
    // Shows this member's own laser pointer while the laser draws.
    void trackOwnLaser(QPointF viewPoint);
    void handleTouch(QTouchEvent *event);
    void cancelGestures();

    const QString m_viewId;
    FastRoomController m_controller;
    FastFollowButton *m_followButton;
    FastRoomCreationCallback m_onCreated;
    EventStream<FastRoomError>::Subscription m_refusalSubscription;

    BoardPageContent m_page;
    CommittedLayer m_layer;
    LaserTrails m_trails;
    QRect m_trailArea; // view area the trails covered when last painted
    QTimer m_fadeTimer; // runs while a trail is fading
    QElapsedTimer m_clock;

    bool m_drawing = false; // a pointer is down and drawing
    BoardInputMap m_input;
    TouchGesture m_touch;
};
