// The lesson's file dialogs through the program's own windows against a real
// sorvaly-server. What opens a dialog can go while it is open, the way the
// lesson takes it away: a student's lecture-board toolbar when the teacher
// switches collaboration off, any classroom page when the room ends. The
// dialog stays over the window until it is answered and is gone afterwards; a
// board's answer does nothing, scores already downloaded are saved all the same.
#include "lesson_window.h"

#include "support/await_task.h"
#include "support/file_dialog_answer.h"
#include "support/test_images.h"
#include "support/test_theme.h"
#include "support/widget_lookup.h"

#include "core/network/api_client.h"
#include "core/persistence/app_preferences.h"
#include "session/classroom/classroom_session_controller.h"
#include "session/classroom/classroom_test_rig.h"
#include "ui/modal_barrier.h"
#include "ui/notice.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = LessonWindow::wait;

QByteArray onePagePdf()
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::red);
    painter.end();
    return pdf;
}

} // namespace

class TestLessonFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(applyTestTheme());
        QVERIFY(m_rig.start());
        QVERIFY(m_files.isValid());
        AppPreferences::setStoreDirectory(m_files.filePath(u"profile"_s));
        LessonWindow first(m_rig.apiClientFactory());
        QVERIFY(first.acceptConsent());
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(m_files.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        write(u"picture.png"_s, pngWithText(64, 48));
        write(u"page.pdf"_s, onePagePdf());
    }

    void dialogOutlivesWhatOpenedIt_data()
    {
        QTest::addColumn<QString>("tool"); // a lecture-board tool of the student, or "导出 CSV" of the teacher
        QTest::addColumn<QString>("answer"); // a file of m_files
        QTest::addColumn<bool>("roomEnds"); // else the teacher switches collaboration off
        const QString image = u"插入图片"_s;
        const QString pdf = u"导入 PDF（首页）"_s;
        QTest::newRow("image, collaboration off") << image << u"picture.png"_s << false;
        QTest::newRow("image, room ended") << image << u"picture.png"_s << true;
        QTest::newRow("PDF, collaboration off") << pdf << u"page.pdf"_s << false;
        QTest::newRow("PDF, room ended") << pdf << u"page.pdf"_s << true;
        QTest::newRow("CSV, room ended") << u"导出 CSV"_s << u"scores.csv"_s << true;
    }

    void dialogOutlivesWhatOpenedIt()
    {
        QFETCH(QString, tool);
        QFETCH(QString, answer);
        QFETCH(bool, roomEnds);
        LessonWindow teacher(m_rig.apiClientFactory());
        const std::optional<QString> code = teacher.createRoom();
        QVERIFY(code);
        LessonWindow student(m_rig.apiClientFactory());
        QVERIFY(student.joinRoom(*code));
        const ClassroomRouteArgs room = teacher.controller()->routeArgs();

        // Opens the dialog: the teacher's scoreboard export, or a tool of the
        // student's lecture board, writable while collaboration is on.
        const bool exportsScores = tool == u"导出 CSV"_s;
        LessonWindow &user = exportsScores ? teacher : student;
        QPointer<QWidget> opener;
        if (exportsScores) {
            QVERIFY(teacher.openScoreboard());
            opener = teacher.page();
            QVERIFY(teacher.startScoresExport());
        } else {
            QVERIFY(teacher.switchCollaboration(true));
            opener = student.awaitLectureBoardToolbar();
            QVERIFY(opener);
            toolButtonWithTip(opener, tool)->click();
        }
        const QPointer<QFileDialog> dialog = user.fileDialog();
        QVERIFY(dialog);

        if (roomEnds) {
            ApiClient api(m_rig.server().apiBaseUrl());
            awaitTask(api.endRoom(room.clientId(), room.roomId()));
            QVERIFY(user.awaitHome());
        } else {
            QVERIFY(teacher.switchCollaboration(false));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!opener, kWait);
        QVERIFY(dialog && dialog->isVisible());

        delete Notice::current(&user.window());
        const QString path = m_files.filePath(answer);
        answerFileDialog(dialog, path);
        QTRY_VERIFY(!dialog);
        QTRY_VERIFY(!user.window().findChild<ModalBarrier *>());
        // The dialog's end reaches whoever awaited it in an event posted meanwhile.
        QCoreApplication::sendPostedEvents();
        if (exportsScores) {
            // The scores were downloaded before the room ended: nothing of them is lost.
            QTRY_VERIFY(user.notice().startsWith(u"已保存 scores-"_s));
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll().startsWith("\xEF\xBB\xBF"));
        } else {
            QCOMPARE(user.notice(), QString());
        }
    }

private:
    ClassroomRig m_rig{ClassroomRig::level(3, u"agora"_s)};
    QTemporaryDir m_files;
};

QTEST_MAIN(TestLessonFileDialogs)
#include "test_lesson_file_dialogs.moc"
