#include "features/whiteboard/agora_fastboard_chrome.h"

#include "board_view/fast_room_controls.h"
#include "fastboard/fast_room_controller.h"
#include "features/whiteboard/agora_fastboard_toolbar.h"

#include <QHBoxLayout>
#include <QTimer>

namespace {

// Edge insets of the controls; the component's large-gap layout is off.
constexpr int kEdgeInset = 12;
// The component's standard gap, the toolbar's inset from the right.
constexpr int kStandardGap = 12;
constexpr int kControlGap = 8;

QWidget *historyAndZoomRow(FastRoomController &controller, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kControlGap);
    layout->addWidget(new FastUndoRedoView(controller, row));
    layout->addWidget(new FastZoomView(controller, row));
    return row;
}

} // namespace

std::vector<FastboardChromeLayer> agoraFastboardChromeLayers(FastRoomController &controller, bool writable,
                                                             QWidget *parent)
{
    const QMargins edge(kEdgeInset, kEdgeInset, kEdgeInset, kEdgeInset);
    std::vector<FastboardChromeLayer> layers{
        {new FastPageIndicator(controller, parent), Qt::AlignBottom | Qt::AlignRight, edge},
        {historyAndZoomRow(controller, parent), Qt::AlignBottom | Qt::AlignLeft, edge},
    };
    if (writable)
        layers.push_back({new AgoraFastboardToolbar(controller, parent), Qt::AlignTop | Qt::AlignRight,
                          QMargins(kEdgeInset, kEdgeInset, kStandardGap, kEdgeInset)});
    return layers;
}

void ensureAgoraWritableBoardReady(FastRoomController &controller)
{
    // A zero timer runs after the paint events already pending; it dies with
    // the controller.
    QTimer::singleShot(0, &controller, [&controller] {
        controller.setDeviceInputsLocked(false);
        controller.setOperationsLocked(false);
        controller.setStrokeWidth(4);
        controller.setAppliance(QStringLiteral("pencil"));
    });
}
