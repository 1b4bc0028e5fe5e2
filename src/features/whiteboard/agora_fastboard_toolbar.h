#pragma once

#include "ui/theme.h"

#include <QFrame>
#include <QPointer>

#include <QCoro/QCoroTask>

class FastRoomController;

// The tools of a writable board room in one rounded row: pencil, eraser,
// laser pointer, undo, redo, insert an image, import a PDF's first page. The
// toolbar goes with its board (collaboration switched off, the board rebuilt);
// its file dialogs belong to the window and drop their answer then.
class AgoraFastboardToolbar : public QFrame
{
    Q_OBJECT

public:
    explicit AgoraFastboardToolbar(FastRoomController &controller, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addTool(const QString &iconName, const QString &label, std::function<void()> action);
    QCoro::Task<> pickImage();

    QPointer<FastRoomController> m_controller;
    const AppColorScheme m_colors;
};
