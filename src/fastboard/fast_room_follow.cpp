/*
 * Turns camera, page and room events into one of two results: a presenter's view goes out through
 * m_send, or a follower's camera is fitted to the last view received. Outgoing changes pass
 * through viewChanged() and m_sendTimer to sendView(), while synced() sends directly. Both
 * directions depend on m_page, which tags outgoing views and filters received ones.
 */
#include "fastboard/fast_room_follow.h"

#include <algorithm>

FastRoomFollow::FastRoomFollow(FastRoomCamera &camera, std::chrono::milliseconds interval, Send send, QObject *parent)
    : QObject(parent)
    , m_camera(camera)
    , m_interval(interval)
    , m_send(std::move(send))
{
    m_sendTimer.setSingleShot(true);
    connect(&m_sendTimer, &QTimer::timeout, this, &FastRoomFollow::sendView);
    connect(&m_camera, &FastRoomCamera::changed, this, &FastRoomFollow::viewChanged);
    connect(&m_camera, &FastRoomCamera::viewSizeChanged, this, [this] {
        if (isFollowing())
            showPresenterView();
    });
    connect(&m_camera, &FastRoomCamera::movedByUser, this, [this] {
        if (isFollowing()) {
            m_following = false;
            emit followingChanged();
        }
    });
}

void FastRoomFollow::follow()
{
    if (m_presenter || m_following)
        return;
    m_following = true;
    showPresenterView();
    emit followingChanged();
}

void FastRoomFollow::joined(bool presenter)
{
    if (presenter == m_presenter)
        return;
    // m_following is left alone, so a member who stops presenting returns to the mode held before.
    m_presenter = presenter;
    emit followingChanged();
}

void FastRoomFollow::synced()
{
    if (m_presenter)
        sendView();
}

void FastRoomFollow::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    if (isFollowing())
        showPresenterView();
    viewChanged();
}

void FastRoomFollow::receive(const board_frame::View &view)
{
    // Stored even when it can't be shown now, so follow() or setPage() can apply it later.
    m_presenterView = view;
    if (isFollowing())
        showPresenterView();
}

void FastRoomFollow::showPresenterView()
{
    if (m_presenterView && m_presenterView->page == m_page)
        m_camera.followArea(m_presenterView->area());
}

void FastRoomFollow::viewChanged()
{
    if (!m_presenter || m_sendTimer.isActive())
        return;
    // Even the first change waits for the event loop: the changes of one turn
    // (a pan and a zoom, a board resized as it is taken away) go out as one.
    const auto gap = std::chrono::milliseconds(m_sentClock.isValid() ? m_sentClock.elapsed() : m_interval.count());
    // With a 200 ms interval and 150 ms elapsed, the timer gets 50 ms; before any send, it gets 0.
    m_sendTimer.start(std::max(m_interval - gap, std::chrono::milliseconds(0)));
}

void FastRoomFollow::sendView()
{
    // A direct call from synced() replaces the waiting send, which would otherwise repeat this
    // view.
    m_sendTimer.stop();
    const QRectF area = m_camera.visibleArea();
    if (!m_presenter || area.isEmpty())
        return;
    m_send(board_frame::View{m_page, m_camera.center(), area.size()});
    m_sentClock.start();
}
