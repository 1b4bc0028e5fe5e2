/*
 * Shows one downloaded image, or a spinner or an error text in its place. The constructor starts
 * the download, and its single outcome reaches onLoaded or onFailed, which prepare their content
 * and then call setState. The size methods and paintEvent branch on m_state, so m_failure must
 * exist before the state becomes failed. displayedSize is the one place where the drawn size is
 * worked out, for layout and painting alike.
 */
#include "features/questions/question_image.h"

#include "features/questions/question_image_loader.h"
#include "ui/progress_spinner.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kCompactMaxHeight = 96;
constexpr int kMaxHeight = 220;
constexpr int kCompactLoadingHeight = 72;
constexpr int kLoadingHeight = 120;
constexpr int kSpinnerDiameter = 24;
constexpr double kCornerRadius = 8;

} // namespace

QuestionImage::QuestionImage(const QString &url, bool compact, QuestionImageLoader &loader, QWidget *parent)
    : QWidget(parent)
    , m_maxHeight(compact ? kCompactMaxHeight : kMaxHeight)
    , m_loadingHeight(compact ? kCompactLoadingHeight : kLoadingHeight)
    , m_spinner(new ProgressSpinner(kSpinnerDiameter, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and the image's height would not
    // follow its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // Connecting after load() is in time, as a rejected URL fails in the next turn of the event
    // loop. The download is a child of this widget and ends with it.
    QuestionImageDownload *download = loader.load(QUrl(url), this);
    connect(download, &QuestionImageDownload::loaded, this, &QuestionImage::onLoaded);
    connect(download, &QuestionImageDownload::failed, this, &QuestionImage::onFailed);
}

QSize QuestionImage::sizeHint() const
{
    switch (m_state) {
    case State::loading:
        return QSize(kSpinnerDiameter, m_loadingHeight);
    case State::loaded:
        // The huge width leaves the height as the practical limit: a 1000 × 440 image at full size
        // hints 500 × 220.
        return displayedSize(QWIDGETSIZE_MAX);
    case State::failed:
        return m_failure->sizeHint();
    }
    return {};
}

QSize QuestionImage::minimumSizeHint() const
{
    // At width 0 a loaded image scales to nothing and sets no minimum height; a loading one still
    // asks for its box.
    return m_state == State::failed ? m_failure->minimumSizeHint() : QSize(0, heightForWidth(0));
}

bool QuestionImage::hasHeightForWidth() const
{
    return true;
}

int QuestionImage::heightForWidth(int width) const
{
    switch (m_state) {
    case State::loading:
        return m_loadingHeight;
    case State::loaded:
        return displayedSize(width).height();
    case State::failed:
        return m_failure->heightForWidth(width);
    }
    return 0;
}

void QuestionImage::paintEvent(QPaintEvent *)
{
    if (m_state != State::loaded)
        return;
    const QSize size = displayedSize(width());
    if (size.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    if (m_drawn.isNull() || m_drawn.deviceIndependentSize().toSize() != size) {
        // Scaled and clipped once per drawn size, not on every paint.
        m_drawn = QPixmap(size * ratio);
        // With the ratio set, painting below uses logical coordinates: 100 × 50 at ratio 2 is
        // backed by 200 × 100 pixels.
        m_drawn.setDevicePixelRatio(ratio);
        m_drawn.fill(Qt::transparent);
        QPainter painter(&m_drawn);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath corners;
        corners.addRoundedRect(QRectF(QPointF(0, 0), size), kCornerRadius, kCornerRadius);
        painter.setClipPath(corners);
        painter.drawImage(QRect(QPoint(0, 0), size), m_image);
    }
    QPainter(this).drawPixmap(0, 0, m_drawn);
}

void QuestionImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Centred by hand in the loading box: at width 300 and height 72 the ring stands at (138, 24).
    m_spinner->move((width() - kSpinnerDiameter) / 2, (m_loadingHeight - kSpinnerDiameter) / 2);
    if (m_failure)
        m_failure->resize(size());
}

void QuestionImage::onLoaded(const QImage &image)
{
    // Taken before the image is reduced, so the smaller copy does not change the layout. A 1600 ×
    // 880 image on a ratio 2 screen is kept as 800 × 440 and still drawn at 400 × 220.
    m_naturalSize = (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
    // Nothing is ever drawn taller than the maximum height on the densest
    // screen seen now, so a larger image need not be kept.
    const int keptHeight = qCeil(m_maxHeight * devicePixelRatioF());
    m_image = image.height() > keptHeight ? image.scaledToHeight(keptHeight, Qt::SmoothTransformation) : image;
    setState(State::loaded);
}

void QuestionImage::onFailed()
{
    m_failure = new QLabel(QStringLiteral("图片加载失败"), this);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    QPalette palette = m_failure->palette();
    palette.setColor(QPalette::WindowText, createAppTheme().colors.error);
    m_failure->setPalette(palette);
    m_failure->resize(size());
    // A child created after its parent became visible stays hidden until it is shown.
    m_failure->show();
    setState(State::failed);
}

// Called once loading has ended, either way, so the spinner can go unconditionally. The signal
// comes last, when state() and the size hint already give the new values.
void QuestionImage::setState(State state)
{
    m_state = state;
    m_spinner->hide();
    updateGeometry();
    update();
    emit stateChanged(state);
}

QSize QuestionImage::displayedSize(int width) const
{
    QSize size = m_naturalSize;
    if (size.width() > width || size.height() > m_maxHeight)
        size.scale(QSize(width, m_maxHeight), Qt::KeepAspectRatio);
    return size;
}
