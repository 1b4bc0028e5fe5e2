/*
 * Shows one page at a time and animates both the picture and the height when the page changes. A
 * switch takes a still image of the old page, puts the new page in place beneath it and starts one
 * animation. Each tick of that animation lowers the image's opacity and calls updateGeometry(), so
 * the parent layout asks heightForWidth() again and gets a value between the two heights. Without
 * a running animation, size queries answer for the current page alone.
 */
#include "ui/cross_fade_stack.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>

CrossFadeStack::CrossFadeStack(QWidget *parent)
    : QWidget(parent)
    , m_fadingSnapshot(new QLabel(this))
    , m_fade(new QGraphicsOpacityEffect(m_fadingSnapshot))
{
    m_fadingSnapshot->setGraphicsEffect(m_fade);
    // Lets clicks through to the new page, which is already live under the fading image.
    m_fadingSnapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fadingSnapshot->hide();
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    m_transition.setDuration(200);
    m_transition.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { onProgress(value.toDouble()); });
    connect(&m_transition, &QVariantAnimation::finished, this, [this] {
        m_fadingSnapshot->hide();
        m_fadingSnapshot->clear();
        updateGeometry();
    });
}

void CrossFadeStack::addPage(QWidget *page)
{
    page->setParent(this);
    m_pages.append(page);
    if (m_current < 0) {
        m_current = 0;
        placeCurrentPage();
        page->show();
    } else {
        page->hide();
    }
    updateGeometry();
}

void CrossFadeStack::setCurrentIndex(int index)
{
    if (index == m_current || index < 0 || index >= m_pages.size())
        return;
    QWidget *previous = currentPage();
    const bool animate = isVisible() && m_transition.duration() > 0;
    if (animate) {
        // Taken from the actual height, so a switch made during another one continues from where
        // the stack stands.
        m_startHeight = height();
        m_fadingSnapshot->setPixmap(previous->grab());
        m_fadingSnapshot->setGeometry(previous->geometry());
    }
    // Stopping midway emits no finished(), so the image is not cleared under the new fade.
    m_transition.stop();
    previous->hide();
    m_current = index;
    placeCurrentPage();
    currentPage()->show();
    if (animate) {
        m_fade->setOpacity(1.0);
        m_fadingSnapshot->show();
        m_fadingSnapshot->raise();
        m_transition.start();
    } else {
        // Needed when a fade was just stopped, since its finished() handler will not hide the
        // image.
        m_fadingSnapshot->hide();
    }
    updateGeometry();
}

void CrossFadeStack::setDuration(std::chrono::milliseconds duration)
{
    m_transition.setDuration(int(duration.count()));
}

QSize CrossFadeStack::sizeHint() const
{
    const QWidget *page = currentPage();
    if (!page)
        return QSize(0, 0);
    const int width = page->sizeHint().width();
    return QSize(width, heightForWidth(width));
}

QSize CrossFadeStack::minimumSizeHint() const
{
    // Zero height lets a layout make the stack lower than its page.
    const QWidget *page = currentPage();
    return page ? QSize(page->minimumSizeHint().width(), 0) : QSize(0, 0);
}

bool CrossFadeStack::hasHeightForWidth() const
{
    return true;
}

// While switching, the height moves from where it was to the new page's.
int CrossFadeStack::heightForWidth(int width) const
{
    const int target = targetHeight(width);
    if (m_transition.state() != QAbstractAnimation::Running)
        return target;
    // From 100 to 300 at t = 0.25 this gives 100 + 200 * 0.25 + 0.5, cut to 150.
    const double t = m_transition.currentValue().toDouble();
    return int(m_startHeight + (target - m_startHeight) * t + 0.5);
}

int CrossFadeStack::targetHeight(int width) const
{
    const QWidget *page = currentPage();
    if (!page)
        return 0;
    if (page->hasHeightForWidth())
        return page->heightForWidth(width);
    // A size hint of 80 with a minimum height of 120 yields 120, so fixed heights are respected.
    return qBound(page->minimumHeight(), page->sizeHint().height(), page->maximumHeight());
}

void CrossFadeStack::resizeEvent(QResizeEvent *event)
{
    placeCurrentPage();
    QWidget::resizeEvent(event);
}

// The page keeps its own height while the stack's is still moving; the stack clips it.
void CrossFadeStack::placeCurrentPage()
{
    if (QWidget *page = currentPage())
        page->setGeometry(0, 0, width(), qMax(height(), targetHeight(width())));
}

void CrossFadeStack::onProgress(double t)
{
    m_fade->setOpacity(1.0 - t);
    updateGeometry();
}
