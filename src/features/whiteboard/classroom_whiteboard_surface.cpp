/*
 * Chooses what fills one board area from the view model and swaps the content widget when that
 * choice changes. setViewModel maps the state to a Content value, compares it with what is shown,
 * and only on a difference builds a new widget and puts it in place of the old one. Scope and
 * student are remembered here, so a host built later starts on the latest board.
 */
#include "features/whiteboard/classroom_whiteboard_surface.h"

#include "features/whiteboard/board_shell.h"
#include "features/whiteboard/whiteboard_upgrade_placeholder.h"

#include <QVBoxLayout>

#include <utility>

namespace {

QString unavailableTitle(const QString &title)
{
    return title + QStringLiteral(" · 白板不可用");
}

} // namespace

ClassroomWhiteboardSurface::ClassroomWhiteboardSurface(ClassroomWhiteboardControllerViewModel viewModel,
                                                       AgoraWhiteboardScope scope, QString studentClientId,
                                                       QString title, FastboardHostSettings settings, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_studentClientId(std::move(studentClientId))
    , m_title(std::move(title))
    , m_settings(std::move(settings))
{
    // A board takes the space it is given, however small, rather than
    // pushing its neighbours aside for its controls.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // m_shown is still empty here, so this first call always builds content.
    setViewModel(std::move(viewModel));
}

void ClassroomWhiteboardSurface::setViewModel(ClassroomWhiteboardControllerViewModel viewModel)
{
    const Content content = contentFor(viewModel);
    // Compared before m_viewModel is overwritten, as it needs the old values. Only data the
    // content displays counts: a board is kept while its session is the same, a placeholder while
    // its message is, and the other two whenever the kind matches.
    const bool same = m_shown == content
        && (content != Content::board || viewModel.agoraSession == m_viewModel.agoraSession)
        && (content != Content::unavailable
            || viewModel.whiteboardUnavailableMessage == m_viewModel.whiteboardUnavailableMessage);
    m_viewModel = std::move(viewModel);
    if (same)
        return;
    m_shown = content;
    showContent(build(content));
}

void ClassroomWhiteboardSurface::setBoard(AgoraWhiteboardScope scope, const QString &studentClientId)
{
    m_scope = scope;
    m_studentClientId = studentClientId;
    // Without a host the stored values are enough, since build() passes them to the next one.
    if (m_host)
        m_host->setBoard(scope, studentClientId);
}

ClassroomWhiteboardSurface::Content ClassroomWhiteboardSurface::contentFor(
    const ClassroomWhiteboardControllerViewModel &viewModel) const
{
    // Pending set-up wins over the other fields: with a session present but pendingAgoraBootstrap
    // set, the result is still connecting.
    if (viewModel.pendingAgoraBootstrap)
        return Content::connecting;
    if (viewModel.useAgoraWhiteboard)
        return viewModel.agoraSession ? Content::board : Content::upgradeNeeded;
    return Content::unavailable;
}

QWidget *ClassroomWhiteboardSurface::build(Content content)
{
    // Cleared first, so host() and setBoard() never reach a host that is being replaced.
    m_host = nullptr;
    switch (content) {
    case Content::connecting:
        return new BoardShell(m_title, boardProgress(QStringLiteral("正在连接声网白板…")));
    case Content::upgradeNeeded:
        return new WhiteboardUpgradePlaceholder(unavailableTitle(m_title),
                                                QStringLiteral("请升级服务端至 v0.0.3 以使用声网互动白板"));
    case Content::board:
        m_host = new AgoraFastboardHost(*m_viewModel.agoraSession, m_scope, m_studentClientId, m_title, m_settings);
        return m_host;
    case Content::unavailable:
        return new WhiteboardUpgradePlaceholder(unavailableTitle(m_title), m_viewModel.whiteboardUnavailableMessage);
    }
    Q_UNREACHABLE();
}

void ClassroomWhiteboardSurface::showContent(QWidget *content)
{
    if (m_content) {
        layout()->removeWidget(m_content);
        // deleteLater leaves the old widget alive until the event loop runs, so it is hidden at
        // once to keep it from showing over the new content.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    layout()->addWidget(m_content);
}
