#pragma once

#include "features/whiteboard/agora_fastboard_host.h"
#include "session/classroom/classroom_boards.h"

#include <QWidget>

// What one board area of a classroom screen shows: a connecting indicator
// while the interactive whiteboard is being set up, the board itself, or a
// placeholder that says why there is none.
class ClassroomWhiteboardSurface : public QWidget
{
    Q_OBJECT

public:
    ClassroomWhiteboardSurface(ClassroomWhiteboardControllerViewModel viewModel, AgoraWhiteboardScope scope,
                               QString studentClientId, QString title, FastboardHostSettings settings = {},
                               QWidget *parent = nullptr);

    // Shows what the new state calls for; a board already shown for the same
    // session stays as it is (it does not leave and rejoin its room).
    void setViewModel(ClassroomWhiteboardControllerViewModel viewModel);
    // Another board for the same area, such as the patrol view's next student.
    void setBoard(AgoraWhiteboardScope scope, const QString &studentClientId);

    // The board, or nullptr while another content is shown.
    AgoraFastboardHost *host() const { return m_host; }

private:
    enum class Content { connecting, upgradeNeeded, board, unavailable };

    Content contentFor(const ClassroomWhiteboardControllerViewModel &viewModel) const;
    QWidget *build(Content content);
    void showContent(QWidget *content);

    ClassroomWhiteboardControllerViewModel m_viewModel;
    AgoraWhiteboardScope m_scope;
    QString m_studentClientId;
    const QString m_title;
    const FastboardHostSettings m_settings;

    std::optional<Content> m_shown;
    QWidget *m_content = nullptr;
    AgoraFastboardHost *m_host = nullptr;
};
