#include "features/whiteboard/whiteboard_pdf_import.h"

#include "fastboard/fast_room_controller.h"
#include "ui/file_dialogs.h"
#include "ui/notice.h"

#include <QCoro/QCoroProcess>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <optional>

namespace {

// A helper program that has not finished by then is killed.
constexpr std::chrono::seconds kProgramTimeLimit{60};

const QString kRenderFailed = QStringLiteral("PDF 解析失败，请尝试导出为图片后插入");
const QString kImportFailed = QStringLiteral("PDF 导入失败：");
const QString kDialogTitle = QStringLiteral("导入 PDF（首页）");
const QString kPdfFilter = QStringLiteral("PDF 文件 (*.pdf)");

// Runs program with arguments, without a shell and with the inherited
// environment; its standard output when it exits normally with code 0, none
// when it cannot start, fails, crashes or runs out of time.
QCoro::Task<std::optional<QByteArray>> runProgram(QString program, QStringList arguments)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    const bool started = co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly, kProgramTimeLimit);
    if (!started)
        co_return std::nullopt;
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(kProgramTimeLimit);
    if (process.state() != QProcess::NotRunning) {
        process.kill(); // the destructor waits for it to end
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return process.readAllStandardOutput();
}

// The pdftoppm program: on Windows in Poppler's usual install folders or
// where "where" finds it first, elsewhere on the executable search path.
QCoro::Task<std::optional<QString>> findPdftoppm()
{
#ifdef Q_OS_WIN
    const QStringList installed{QStringLiteral("C:\\Program Files\\poppler\\Library\\bin\\pdftoppm.exe"),
                                QStringLiteral("C:\\Program Files (x86)\\poppler\\Library\\bin\\pdftoppm.exe")};
    for (const QString &path : installed) {
        if (QFileInfo::exists(path))
            co_return path;
    }
    // g++ 12 cannot keep a string literal's array in a coroutine frame: no
    // QStringLiteral inside a co_await expression.
    const QString where = QStringLiteral("where");
    const QStringList whereArguments{QStringLiteral("pdftoppm")};
    const std::optional<QByteArray> found = co_await runProgram(where, whereArguments);
    if (found) {
        const QString first = QString::fromLocal8Bit(*found).trimmed().split(QLatin1Char('\n')).constFirst().trimmed();
        if (!first.isEmpty())
            co_return first;
    }
    co_return std::nullopt;
#else
    const QString found = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (found.isEmpty())
        co_return std::nullopt;
    co_return found;
#endif
}

// Renders the PDF's first page into `output` as a PNG file; its path, or
// none when it cannot be rendered.
QCoro::Task<std::optional<QString>> rasterizePdfFirstPage(QString pdfPath, QString output)
{
    const std::optional<QString> program = co_await findPdftoppm();
    if (!program)
        co_return std::nullopt;
    const QString base = output + QStringLiteral("/pt-wb-%1").arg(QDateTime::currentMSecsSinceEpoch());
    // An absolute path never begins with "-", so pdftoppm cannot take it for an option.
    const QStringList arguments{QStringLiteral("-png"),
                                QStringLiteral("-f"),
                                QStringLiteral("1"),
                                QStringLiteral("-l"),
                                QStringLiteral("1"),
                                QStringLiteral("-singlefile"),
                                QFileInfo(pdfPath).absoluteFilePath(),
                                base};
    if (!co_await runProgram(*program, arguments))
        co_return std::nullopt;
    const QString png = base + QStringLiteral(".png");
    if (!QFileInfo(png).isFile())
        co_return std::nullopt;
    co_return png;
}

} // namespace

QCoro::Task<> importPdfFirstPageToFastboard(QPointer<QWidget> context, QPointer<FastRoomController> roomController)
{
    const auto notify = [&context](const QString &text) {
        if (context)
            Notice::showIn(context, text);
    };
    const QString pdfPath = co_await chooseFileToOpen(context, kDialogTitle, kPdfFilter);
    // A toolbar gone while the dialog was open belonged to a board that is no longer there.
    if (!context || pdfPath.isEmpty())
        co_return;
    // A fresh directory of its own: overlapping imports never share an output
    // file, and nobody can place one there beforehand. The page lives there
    // until the insert has uploaded it, and goes with the directory.
    const QTemporaryDir output;
    if (!output.isValid()) {
        notify(kImportFailed + output.errorString());
        co_return;
    }
    const std::optional<QString> page = co_await rasterizePdfFirstPage(pdfPath, output.path());
    if (!page) {
        notify(kRenderFailed);
        co_return;
    }
    if (!roomController)
        co_return; // the board has closed: there is nothing to insert into
    const std::optional<FastRoomError> failure = co_await roomController->insertImage(QUrl::fromLocalFile(*page), 640,
                                                                                      480);
    notify(failure ? kImportFailed + failure->message : QStringLiteral("已导入 PDF 首页"));
}
