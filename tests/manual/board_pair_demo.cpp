// Two members on one interactive board, side by side, against a fresh
// sorvaly-server: the teacher (writable) draws a stroke, inserts a picture
// and a PDF's first page; the student (read-only) watches. Each step is
// saved as a PNG of the screen's two windows into the directory given as the
// first argument. Not a test: run it under a display (for example xvfb-run)
// to look at the board the way a user does.

#include "../session/classroom/classroom_test_rig.h"
#include "support/file_dialog_answer.h"
#include "support/widget_lookup.h"

#include "board_view/fast_room_view.h"
#include "features/whiteboard/agora_fastboard_host.h"
#include "features/whiteboard/agora_fastboard_toolbar.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kWait = 20000;

bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, kWait);
}

bool isConnected(const AgoraFastboardHost &host)
{
    return host.roomController() && host.roomController()->phase() == QLatin1String("connected");
}

QString writePicture(const QString &path)
{
    QImage image(480, 360, QImage::Format_RGB32);
    image.fill(QColor(0xFFF3E0));
    QPainter painter(&image);
    painter.setBrush(QColor(0xFB8C00));
    painter.drawEllipse(QPoint(240, 160), 100, 100);
    painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 28));
    painter.drawText(QRect(0, 280, 480, 60), Qt::AlignCenter, QStringLiteral("插入的图片"));
    painter.end();
    image.save(path);
    return path;
}

QString writePdf(const QString &path)
{
    QPdfWriter pdf(path);
    QPainter painter(&pdf);
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            pdf.newPage();
        painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 48));
        painter.drawText(painter.window(), Qt::AlignCenter, QStringLiteral("PDF 第 %1 页").arg(page));
    }
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: board_pair_demo <directory for screenshots>\n");
        return 2;
    }
    installFontSubstitutions();
    registerMaterialIconFont();
    applyAppTheme(app, createAppTheme());
    const QDir shots(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir files;

    ClassroomRig rig(ClassroomRig::level(3, QStringLiteral("agora")));
    if (!rig.start())
        return 1;
    ConnectedPair pair = rig.openTeacherAndStudent();
    if (!waitFor([&] { return pair.teacher->boards().agoraSession() && pair.student->boards().agoraSession(); }))
        return 1;

    FastboardHostSettings settings;
    settings.origin = rig.server().origin();
    AgoraFastboardHost teacher(*pair.teacher->boards().agoraSession(), AgoraWhiteboardScope::shared, QString(),
                               QStringLiteral("共享讲评"), settings);
    AgoraFastboardHost student(*pair.student->boards().agoraSession(), AgoraWhiteboardScope::shared, QString(),
                               QStringLiteral("教师讲解"), settings);
    teacher.setGeometry(10, 40, 620, 460);
    student.setGeometry(650, 40, 620, 460);
    teacher.setWindowTitle(QStringLiteral("教师"));
    student.setWindowTitle(QStringLiteral("学生"));
    teacher.show();
    student.show();
    if (!waitFor([&] { return isConnected(teacher) && isConnected(student); }))
        return 1;

    const auto shoot = [&](const QString &name) {
        QTest::qWait(300);
        QApplication::primaryScreen()->grabWindow(0).save(shots.filePath(name));
    };
    shoot(QStringLiteral("1-joined.png"));

    // A stroke, photographed while it is drawn and after.
    QWidget *view = teacher.roomView();
    QPoint at(120, 200);
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    for (int step = 0; step < 30; ++step) {
        at += QPoint(8, (step % 10 < 5) ? -6 : 6);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
        QTest::qWait(15);
    }
    shoot(QStringLiteral("2-drawing.png"));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at);
    if (!waitFor([&] { return student.roomController()->scene().elements(0).size() == 1; }))
        return 1;

    // A picture and a PDF's first page through the toolbar.
    // Presses the tool and answers its file dialog with the file.
    const auto insert = [&](const QString &tool, const QString &file) {
        toolButtonWithTip(teacher.findChild<AgoraFastboardToolbar *>(), tool)->click();
        if (!waitFor([&] { return shownFileDialog(&teacher) != nullptr; }))
            return false;
        answerFileDialog(shownFileDialog(&teacher), file);
        return true;
    };
    if (!insert(QStringLiteral("插入图片"), writePicture(files.filePath(QStringLiteral("picture.png"))))
        || !waitFor([&] { return student.roomController()->scene().elements(0).size() == 2; }))
        return 1;
    shoot(QStringLiteral("3-picture.png"));

    if (!insert(QStringLiteral("导入 PDF（首页）"), writePdf(files.filePath(QStringLiteral("three-pages.pdf"))))
        || !waitFor([&] { return student.roomController()->scene().elements(0).size() == 3; }))
        return 1;
    shoot(QStringLiteral("4-pdf.png"));
    return 0;
}
