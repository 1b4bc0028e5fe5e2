/*
 * Builds the row of buttons that send drawing, undo and insert commands to a board room, and
 * paints the rounded translucent surface behind them. The constructor gives each button a callback
 * through addTool. The drawing and undo callbacks test the controller pointer and call it at once,
 * while the image and PDF buttons start detached coroutines that keep running after the click. The
 * controller is held in a QPointer, so it may be destroyed before the toolbar.
 */
#include "features/whiteboard/agora_fastboard_toolbar.h"

#include "core/detached_task.h"
#include "fastboard/fast_room_controller.h"
#include "features/whiteboard/whiteboard_pdf_import.h"
#include "ui/file_dialogs.h"
#include "ui/icons.h"
#include "ui/labels.h"
#include "ui/notice.h"
#include "ui/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QUrl>

#include <utility>

namespace {

constexpr double kCornerRadius = 28.0;
constexpr double kElevation = 4.0;
constexpr double kSurfaceOpacity = 0.94;
constexpr int kIconSize = 20;
constexpr double kImageWidth = 480;
constexpr double kImageHeight = 360;
const QString kImageDialogTitle = QStringLiteral("插入图片");
const QString kImageFilter = QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.webp)");

} // namespace

AgoraFastboardToolbar::AgoraFastboardToolbar(FastRoomController &controller, QWidget *parent)
    : QFrame(parent)
    , m_controller(&controller)
    , m_colors(createAppTheme().colors)
{
    setObjectName(QStringLiteral("fastboardToolbar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(2);
    // An elevation of 4 gives a blur of 8 and a shift of 2 downwards. The widget takes ownership
    // of the effect.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(2 * kElevation);
    shadow->setOffset(0, kElevation / 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);

    // Makes the click handler for one appliance. `name` is kept as a bare pointer until the click,
    // so callers must pass string literals, which live as long as the program.
    const auto appliance = [this](const char *name) {
        return [this, name] {
            if (m_controller)
                m_controller->setAppliance(QString::fromLatin1(name));
        };
    };
    // addTool appends to the layout set above, so the order of these calls is the order of the
    // buttons.
    addTool(QStringLiteral("edit"), QStringLiteral("画笔"), appliance("pencil"));
    addTool(QStringLiteral("auto_fix_normal"), QStringLiteral("橡皮"), appliance("eraser"));
    addTool(QStringLiteral("highlight"), QStringLiteral("激光笔"), appliance("laserPointer"));
    addTool(QStringLiteral("undo"), QStringLiteral("撤销"), [this] {
        if (m_controller)
            m_controller->undo();
    });
    addTool(QStringLiteral("redo"), QStringLiteral("重做"), [this] {
        if (m_controller)
            m_controller->redo();
    });
    addTool(QStringLiteral("add_photo_alternate"), QStringLiteral("插入图片"), [this] { startDetached(pickImage()); });
    // Both arguments become QPointers, which lets the import notice after its waits that the
    // toolbar or the controller is gone.
    addTool(QStringLiteral("picture_as_pdf"), QStringLiteral("导入 PDF（首页）"),
            [this] { startDetached(importPdfFirstPageToFastboard(this, m_controller)); });
}

void AgoraFastboardToolbar::addTool(const QString &iconName, const QString &label, std::function<void()> action)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(materialIcon(iconName, m_colors.onSurface, kIconSize));
    button->setIconSize(QSize(kIconSize, kIconSize));
    nameIconControl(button, label);
    connect(button, &QToolButton::clicked, this, std::move(action));
    layout()->addWidget(button);
}

QCoro::Task<> AgoraFastboardToolbar::pickImage()
{
    // Taken before the first wait, because `this` may be deleted during either co_await. The test
    // after the dialog reads `self` first for that reason: m_controller is a member and can't be
    // touched once the toolbar is gone.
    const QPointer<AgoraFastboardToolbar> self(this);
    const QString path = co_await chooseFileToOpen(this, kImageDialogTitle, kImageFilter);
    // The toolbar may have gone with its board while the dialog was open.
    if (!self || path.isEmpty() || !m_controller)
        co_return;
    // An empty result means success. The size is the same for every image, whatever its own
    // proportions.
    const std::optional<FastRoomError> failure = co_await m_controller->insertImage(QUrl::fromLocalFile(path),
                                                                                    kImageWidth, kImageHeight);
    if (!self)
        co_return;
    Notice::showIn(this, failure ? QStringLiteral("插入图片失败：") + failure->message : QStringLiteral("已插入图片"));
}

void AgoraFastboardToolbar::paintEvent(QPaintEvent *)
{
    QColor surface = m_colors.surface;
    surface.setAlphaF(kSurfaceOpacity);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface);
    // A pill: the radius is capped by half the height.
    const double radius = std::min(kCornerRadius, height() / 2.0);
    // A toolbar 40 high gets min(28, 20) = 20 and fully round ends; one 70 high keeps 28, with 14
    // of straight edge between the corners.
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
