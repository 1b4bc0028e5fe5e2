#pragma once

#include "fastboard/fast_room_camera.h"
#include "wire/board/board_frames.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// This member's side of the board's shared view. The board's presenter (the
// join answer says who) reports what its camera shows whenever that or the
// page changes, once the event loop has run (the changes of one turn go out
// as one), at most once per interval (the latest view goes out when its turn
// comes), and once after each join. Everyone else follows the
// presenter's latest view: its area is fitted into the camera (one uniform
// scale, centred) as it arrives, as the view changes size, and while the
// view's page is the current one. A member's own move of the camera leaves
// follow mode; follow() comes back to it.
class FastRoomFollow : public QObject
{
    Q_OBJECT

public:
    using Send = std::function<void(const board_frame::View &view)>;

    FastRoomFollow(FastRoomCamera &camera, std::chrono::milliseconds interval, Send send, QObject *parent = nullptr);

    bool isPresenter() const { return m_presenter; }
    // Following the presenter now; never for the presenter itself.
    bool isFollowing() const { return !m_presenter && m_following; }
    // The presenter's latest view, once one has arrived.
    const std::optional<board_frame::View> &presenterView() const { return m_presenterView; }

    // Back to following: the presenter's latest view is shown at once.
    void follow();

    // --- what the room tells ---
    void joined(bool presenter);
    // A join is synced: the presenter's view goes out.
    void synced();
    void setPage(int page);
    void receive(const board_frame::View &view);

signals:
    // isPresenter() or isFollowing() changed.
    void followingChanged();

private:
    void showPresenterView();
    void viewChanged();
    void sendView();

    FastRoomCamera &m_camera;
    const std::chrono::milliseconds m_interval;
    Send m_send;
    bool m_presenter = false;
    bool m_following = true;
    int m_page = 0;
    std::optional<board_frame::View> m_presenterView;
    QElapsedTimer m_sentClock; // since the last view sent
    QTimer m_sendTimer;
};
