#pragma once

#include "app/theme.h"
#include "ui/open_file_chooser.h"

#include <QFrame>
#include <QPointer>

#include <QCoro/QCoroTask>

class FastRoomController;

// The tools of a writable board room in one rounded row: pencil, eraser,
// laser pointer, undo, redo, insert an image, import a PDF's first page.
class AgoraFastboardToolbar : public QFrame
{
    Q_OBJECT

public:
    explicit AgoraFastboardToolbar(FastRoomController &controller, QWidget *parent = nullptr);

    // Replaces the file-open dialog of the image and PDF tools, e.g. in tests.
    void setFileChooser(OpenFileChooser chooser);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addTool(const QString &iconName, const QString &label, std::function<void()> action);
    QCoro::Task<> pickImage();

    QPointer<FastRoomController> m_controller;
    const AppColorScheme m_colors;
    OpenFileChooser m_chooseFile = chooseOpenFileWithDialog;
};
