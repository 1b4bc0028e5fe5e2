// The PDF first-page import against the board room service of a real
// sorvaly-server, with the real pdftoppm.

#include "http_client.h"
#include "session/classroom/classroom_test_rig.h"
#include "support/await_task.h"
#include "support/file_dialog_answer.h"

#include "core/network/api_client.h"
#include "fastboard/fast_room_controller.h"
#include "features/whiteboard/whiteboard_pdf_import.h"
#include "ui/notice.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// The longest wait in milliseconds for the server's effects; a wait ends as soon as its condition
// holds.
constexpr int kWait = 20000;

// A PDF of three pages filled red, green and blue.
QByteArray threeColouredPages()
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // 80 by 60 mm is a 4:3 page, the same shape as the 640 × 480 rectangle expected on the board.
    // With no margins the fill reaches the page's edges.
    writer.setPageSize(QPageSize(QSizeF(80, 60), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (const QColor &colour : colours) {
        // Starting the painter already opened the first page, so a new one is needed just before
        // green and blue.
        if (colour != colours[0])
            writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), colour);
    }
    // Ending the painter completes the document, so this has to come before the bytes are
    // returned.
    painter.end();
    return pdf;
}

// While it lives, programs are looked for in an empty directory only.
class EmptySearchPath
{
public:
    // m_saved is initialised before this body runs, so it holds the old PATH that the destructor
    // puts back.
    EmptySearchPath() { qputenv("PATH", QFile::encodeName(m_empty.path())); }
    ~EmptySearchPath() { qputenv("PATH", m_saved); }
    EmptySearchPath(const EmptySearchPath &) = delete;
    EmptySearchPath &operator=(const EmptySearchPath &) = delete;

private:
    QTemporaryDir m_empty;
    QByteArray m_saved = qgetenv("PATH");
};

// The images on a board's first page.
QList<ImageShape> images(const FastRoomController &board)
{
    // Keeps the order of the scene's elements, which lets a test take the last image as the
    // newest.
    QList<ImageShape> found;
    for (const BoardElementPtr &element : board.scene().elements(0)) {
        if (const auto *image = std::get_if<ImageShape>(&element->shape))
            found.append(*image);
    }
    return found;
}

} // namespace

// The cases share one server, one room and two connected boards, so images pile up from case to
// case. A case therefore counts from the number it found at its start and does not expect an empty
// board.
class TestWhiteboardPdfImport : public QObject
{
    Q_OBJECT

private slots:
    // One room for every case: the teacher writes on the lecture board, the
    // student only reads it.
    void initTestCase()
    {
        QVERIFY(m_rig.start());
        m_members.emplace(m_rig.openTeacherAndStudent());
        ApiClient api(m_rig.server().apiBaseUrl());
        // Fetches a token for the shared board in the member's own name and turns it into the
        // options for joining the room.
        const auto boardOf = [&](const ClassroomRouteArgs &member) {
            return awaitTask(
                       api.fetchAgoraWhiteboardToken(member.clientId(), member.roomId(), AgoraWhiteboardScope::shared))
                .toFastRoomOptions(std::nullopt);
        };
        // Kept as a member because downloadAsStudent() later sends the same room, uid and token.
        m_studentBoard = boardOf(m_members->studentArgs);
        m_teacher = std::make_unique<FastRoomController>(boardOf(m_members->teacherArgs), m_rig.server().origin());
        m_student = std::make_unique<FastRoomController>(m_studentBoard, m_rig.server().origin());
        // Both boards must be connected before the first case, since one imports while the other
        // observes.
        QTRY_COMPARE_WITH_TIMEOUT(m_teacher->phase(), QStringLiteral("connected"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_student->phase(), QStringLiteral("connected"), kWait);

        QVERIFY(m_files.isValid());
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(m_files.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        write(QStringLiteral("three pages.pdf"), threeColouredPages());
        write(QStringLiteral("notes.pdf"), "a text file with the wrong name");
    }

    void importEndsWithItsNotice_data()
    {
        QTest::addColumn<bool>("byStudent");
        QTest::addColumn<QString>("chosen"); // a file of m_files, or empty for a cancelled dialog
        QTest::addColumn<bool>("withoutPdftoppm");
        QTest::addColumn<QString>("notice"); // empty: none
        const QString pdf = QStringLiteral("three pages.pdf");
        const QString renderFailed = QStringLiteral("PDF 解析失败，请尝试导出为图片后插入");
        QTest::newRow("first page inserted") << false << pdf << false << QStringLiteral("已导入 PDF 首页");
        QTest::newRow("no pdftoppm") << false << pdf << true << renderFailed;
        QTest::newRow("not a PDF") << false << QStringLiteral("notes.pdf") << false << renderFailed;
        QTest::newRow("dialog cancelled") << false << QString() << false << QString();
        // The file is good and pdftoppm can be found, so this row gets as far as the insert, where
        // the read-only board refuses.
        QTest::newRow("read-only member")
            << true << pdf << false << QStringLiteral("PDF 导入失败：当前白板只读，无法插入图片");
    }

    void importEndsWithItsNotice()
    {
        QFETCH(bool, byStudent);
        QFETCH(QString, chosen);
        QFETCH(bool, withoutPdftoppm);
        QFETCH(QString, notice);
        FastRoomController &importer = byStudent ? *m_student : *m_teacher;
        FastRoomController &observer = byStudent ? *m_teacher : *m_student;
        // Counted on the observer's board, where an image shows up after passing through the
        // server.
        const qsizetype imagesBefore = images(observer).size();
        QWidget window;
        window.resize(800, 600);
        window.show();

        {
            // The block limits the changed PATH to the import and must stay open until the task is
            // awaited. The guard can't be copied, so emplace builds it in place, in the one row
            // that needs it.
            std::optional<EmptySearchPath> emptyPath;
            if (withoutPdftoppm)
                emptyPath.emplace();
            // The task starts running at once and stops at its file dialog, so the dialog can be
            // found and answered before the task is awaited.
            QCoro::Task<> import = importPdfFirstPageToFastboard(&window, &importer);
            QFileDialog *dialog = shownFileDialog(&window);
            QVERIFY(dialog);
            QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("PDF 文件 (*.pdf)")});
            // An empty path stands for cancelling the dialog.
            answerFileDialog(dialog, chosen.isEmpty() ? QString() : m_files.filePath(chosen));
            awaitTask(std::move(import));
        }

        const Notice *shown = Notice::current(&window);
        // No notice at all compares as an empty string, which is what the cancelled row expects.
        QCOMPARE(shown ? shown->text() : QString(), notice);
        const bool inserted = notice == QStringLiteral("已导入 PDF 首页");
        if (!inserted) {
            // An insert would have been applied on the importer's own board at once.
            QCOMPARE(images(importer).size(), images(observer).size());
            // Nothing is waiting to be sent either, so the observer's unchanged count is not just
            // a matter of timing.
            QVERIFY(importer.scene().pendingOps().empty());
            QCOMPARE(images(observer).size(), imagesBefore);
            return;
        }
        // The other member gets one image: the first page, 640 × 480 centred.
        QTRY_COMPARE_WITH_TIMEOUT(images(observer).size(), imagesBefore + 1, kWait);
        const ImageShape image = images(observer).constLast();
        // Centred on the board's origin: x runs from -320 to 320 and y from -240 to 240.
        QCOMPARE(image.rect, QRectF(-320, -240, 640, 480));
        const QImage page = QImage::fromData(downloadAsStudent(image.imageId));
        QVERIFY(!page.isNull());
        // The pages are red, green and blue in that order, so a red centre identifies the first
        // page.
        QCOMPARE(page.pixelColor(page.width() / 2, page.height() / 2), QColor(Qt::red));
    }

    // The toolbar goes once the page is being inserted, before the import
    // ends: no notice anywhere, and the page is inserted all the same.
    void importOutlivingItsToolbarStillInserts()
    {
        const qsizetype imagesBefore = images(*m_student).size();
        QWidget window;
        window.resize(800, 600);
        // The guarded pointer turns null once the toolbar is deleted, so a repeated sceneChanged
        // deletes null, which does nothing, and the window won't delete it twice.
        const QPointer<QWidget> toolbar = new QWidget(&window);
        window.show();
        // The importer's own board shows the page as the insert is submitted.
        QObject context;
        connect(m_teacher.get(), &FastRoomController::sceneChanged, &context, [toolbar] { delete toolbar.data(); });

        QCoro::Task<> import = importPdfFirstPageToFastboard(toolbar, m_teacher.get());
        QVERIFY(shownFileDialog(&window));
        answerFileDialog(shownFileDialog(&window), m_files.filePath(QStringLiteral("three pages.pdf")));
        awaitTask(std::move(import));
        // Confirms that the toolbar really went during the import; otherwise the checks below
        // would cover the ordinary case.
        QVERIFY(!toolbar);
        QTRY_COMPARE_WITH_TIMEOUT(images(*m_student).size(), imagesBefore + 1, kWait);
        QCOMPARE(Notice::current(&window), nullptr);
    }

private:
    // Fetches the image with the student's credentials, which shows that the other member can read
    // it too. A status other than 200 gives empty bytes, which load as a null image and fail the
    // caller's check.
    QByteArray downloadAsStudent(const QString &imageId)
    {
        const HttpAnswer answer = HttpClient().send(
            "GET", m_rig.server().apiBaseUrl() + QStringLiteral("/whiteboard/images/") + imageId, QByteArray(),
            {{"X-Whiteboard-Room", m_studentBoard.roomUuid.toUtf8()},
             {"X-Whiteboard-Uid", m_studentBoard.uid.toUtf8()},
             {"Authorization", "Bearer " + m_studentBoard.roomToken.toUtf8()}});
        return answer.status == 200 ? answer.body : QByteArray();
    }

    // Declared first and so destroyed last: the server outlives the sessions and boards that
    // connect to it.
    ClassroomRig m_rig;
    std::optional<ConnectedPair> m_members; // the members' classroom sessions
    FastRoomOptions m_studentBoard;
    std::unique_ptr<FastRoomController> m_teacher;
    std::unique_ptr<FastRoomController> m_student;
    QTemporaryDir m_files;
};

QTEST_MAIN(TestWhiteboardPdfImport)
#include "test_whiteboard_pdf_import.moc"
