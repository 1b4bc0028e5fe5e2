/*
 * Exercises the small widgets and helpers of the user interface on real windows: notices, the
 * segmented selector, themed buttons, the page stack, line eliding, file dialogs and the frame
 * throttle. The theme and icon font are set up once before the other slots and shared by them.
 * Effects that need the event loop are awaited with the QTRY macros, and plain comparisons demand
 * that a state holds at once. The file dialog checks start a coroutine, find and answer the dialog
 * it shows, and only then await the result.
 */
#include "support/await_task.h"
#include "support/file_dialog_answer.h"

#include "ui/cross_fade_stack.h"
#include "ui/elided_label.h"
#include "ui/file_dialogs.h"
#include "ui/frame_throttle.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/segmented_selector.h"
#include "ui/theme.h"
#include "ui/themed_button.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A page of a fixed height, to tell the stack's pages apart by size.
QWidget *pageOfHeight(int height)
{
    // The page has no parent yet, so whoever calls this must hand it to an owner.
    auto *page = new QWidget;
    page->setFixedHeight(height);
    return page;
}

} // namespace

class TestWidgetKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before the other slots; the buttons below take their icons from this font.
        QVERIFY(registerMaterialIconFont());
        applyAppTheme(*qApp, createAppTheme());
    }

    void aNewNoticeReplacesTheVisibleOne()
    {
        QWidget window;
        window.resize(480, 600);
        auto *inner = new QWidget(&window);
        window.show();

        // The first notice is asked for through a nested widget and the second through the window
        // itself. Both must land in the same window, or the second could not replace the first.
        Notice::showIn(inner, QStringLiteral("第一条"));
        Notice *second = Notice::showIn(&window, QStringLiteral("第二条"));

        // The event loop has not run since the second call, so an old notice that was merely
        // queued for deletion and still a child would be counted here.
        QCOMPARE(window.findChildren<Notice *>().size(), 1);
        QCOMPARE(Notice::current(inner), second);
        QCOMPARE(second->text(), QStringLiteral("第二条"));
    }

    void noticeGoesAwayAfterItsDuration()
    {
        QWidget window;
        window.resize(480, 600);
        window.show();
        // The short duration keeps the test quick. The notice is checked once before the event
        // loop runs, so its timer cannot have fired by then.
        Notice::showIn(&window, QStringLiteral("稍后消失"), 20ms);
        QVERIFY(Notice::current(&window));
        QTRY_VERIFY(!Notice::current(&window));
    }

    void noticeStaysAtTheBottomWhenTheWindowResizes()
    {
        QWidget window;
        window.resize(480, 600);
        window.show();
        Notice *notice = Notice::showIn(&window, QStringLiteral("底部提示"));

        window.resize(800, 400);
        // Read straight after the resize, without waiting, so the notice must already have
        // followed the window.
        const QRect placed = notice->geometry();
        // QRect::bottom() is the last row inside the rectangle: row 399 in a window 400 high, less
        // a margin of 16, gives 383.
        QCOMPARE(placed.bottom(), 400 - 1 - 16);
        // Compares the free pixels on both sides. An odd remainder cannot be split evenly: a
        // notice 301 wide in 800 leaves 249 and 250, hence the tolerance of one.
        QVERIFY(qAbs(placed.left() - (window.width() - 1 - placed.right())) <= 1); // centred
        QVERIFY(placed.width() <= 800 - 32);
    }

    void selectorKeepsOneSegmentAndReportsOnlyUserChanges()
    {
        SegmentedSelector selector(
            {{QStringLiteral("教师"), QStringLiteral("school")}, {QStringLiteral("学生"), QStringLiteral("person")}});
        QSignalSpy changes(&selector, &SegmentedSelector::selectionChanged);
        QCOMPARE(selector.selectedIndex(), 0);

        selector.segmentButton(1)->click();
        QCOMPARE(selector.selectedIndex(), 1);
        QVERIFY(!selector.segmentButton(0)->isChecked());
        selector.segmentButton(1)->click(); // already selected: stays, no change
        QCOMPARE(selector.selectedIndex(), 1);
        // Setting the index from code moves the selection but must not emit the signal, or a
        // handler that sets the index would be called back for its own change.
        selector.setSelectedIndex(0);
        QCOMPARE(selector.selectedIndex(), 0);

        // Of the three steps above only the first click counts; the repeated click and the call
        // from code add nothing.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toInt(), 1);
    }

    // The focus state shows where the keyboard put the focus, not where the
    // focus landed by itself or by a click.
    void onlyKeyboardFocusIsMarked()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new ThemedButton(ButtonVariant::filled, QStringLiteral("一"), QString(), &window);
        auto *second = new ThemedButton(ButtonVariant::text, QStringLiteral("二"), QString(), &window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        QApplication::setActiveWindow(&window);
        // hasFocus() is true only inside the active window, so the focus checks below would fail
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A property that was not set yields an invalid variant, which reads as false, so an
        // untouched button counts as unmarked.
        const auto marked = [](const QWidget *widget) { return widget->property("keyboardFocus").toBool(); };

        // This reason stands for focus that arrives because the window became active, without a
        // key press.
        first->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(first->hasFocus());
        QVERIFY(!marked(first));
        // A real key event goes through Qt's own focus chain, so the second button gets its focus
        // with the Tab reason and the mark with it.
        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QVERIFY(marked(second));
        QVERIFY(!marked(first));
        // Losing the focus must also clear the mark, so the second button is checked again after
        // the first takes over.
        first->setFocus(Qt::MouseFocusReason);
        QVERIFY(!marked(first));
        QVERIFY(!marked(second));
    }

    void busyButtonIsDisabledAndComesBackWithItsIcon()
    {
        ThemedButton button(ButtonVariant::filled, QStringLiteral("加入房间"), QStringLiteral("login"));
        // QIcon has no comparison by content, so the icons are rendered and compared pixel by
        // pixel.
        const QImage idleIcon = button.icon().pixmap(18).toImage();

        button.setBusy(true);
        QVERIFY(!button.isEnabled());
        QVERIFY(button.icon().pixmap(18).toImage() != idleIcon);

        button.setBusy(false);
        QVERIFY(button.isEnabled());
        QCOMPARE(button.icon().pixmap(18).toImage(), idleIcon);
    }

    void stackTakesTheHeightOfItsCurrentPageOnly()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new CrossFadeStack;
        // A short fade keeps the waits below well within the time limit of the QTRY macros.
        stack->setDuration(30ms);
        QWidget *tall = pageOfHeight(300);
        QWidget *shortPage = pageOfHeight(80);
        stack->addPage(tall);
        stack->addPage(shortPage);
        layout->addWidget(stack);
        // The stretch takes the spare height of the 600 pixel window; otherwise the layout could
        // give it to the stack and hide the height the page asks for.
        layout->addStretch(1);
        window.resize(400, 600);
        window.show();
        QTRY_COMPARE(stack->height(), 300);

        stack->setCurrentIndex(1);
        // Page and visibility are checked without waiting: the old page is hidden as soon as the
        // index changes, while the height may take the length of the animation to follow.
        QCOMPARE(stack->currentPage(), shortPage);
        QVERIFY(shortPage->isVisible());
        QVERIFY(!tall->isVisible());
        QTRY_COMPARE(stack->height(), 80);

        stack->setCurrentIndex(0);
        QTRY_COMPARE(stack->height(), 300);
    }
    // Ten digits fit a line; what does not fit the last allowed line ends in an ellipsis.
    void elidedLinesStopAtTheLimit_data()
    {
        const QString digits = QStringLiteral("0123456789");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QStringList>("leading"); // every line but the last, exactly
        QTest::addColumn<QString>("lastStart");
        QTest::addColumn<bool>("ellipsis");
        QTest::newRow("fits") << QStringLiteral("abc") << 2 << QStringList() << QStringLiteral("abc") << false;
        QTest::newRow("wraps within the limit") << digits + digits << 2 << QStringList{digits} << digits << false;
        // Thirty digits on two lines: the first line holds ten, the second starts with 0 again and
        // is cut. How many digits fit beside the ellipsis depends on the font, so only the start
        // of the last line is given.
        QTest::newRow("cut on the last line")
            << digits.repeated(3) << 2 << QStringList{digits} << QStringLiteral("0") << true;
        QTest::newRow("one line") << digits + digits << 1 << QStringList() << QStringLiteral("0") << true;
        // The line "b" is narrow enough, yet it gets an ellipsis because "c" is left out: lost
        // lines count as well as lost width.
        QTest::newRow("line breaks") << QStringLiteral("a\nb\nc") << 2 << QStringList{QStringLiteral("a")}
                                     << QStringLiteral("b") << true;
        // A line break with nothing after it loses no text, so there is no ellipsis even with a
        // limit of one line.
        QTest::newRow("trailing line break")
            << QStringLiteral("a\n") << 1 << QStringList() << QStringLiteral("a") << false;
    }

    void elidedLinesStopAtTheLimit()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(QStringList, leading);
        QFETCH(QString, lastStart);
        QFETCH(bool, ellipsis);
        const QFont font = QApplication::font();
        const QFontMetrics metrics(font);
        // The spare pixel lets ten digits fit without hanging on an exact match, and is too narrow
        // for an eleventh.
        const int width = metrics.horizontalAdvance(QStringLiteral("0123456789")) + 1;

        const QStringList lines = elidedLines(text, font, width, maxLines);
        QCOMPARE(lines.size(), leading.size() + 1);
        QCOMPARE(lines.mid(0, leading.size()), leading);
        QVERIFY2(lines.last().startsWith(lastStart), qPrintable(lines.last()));
        QCOMPARE(lines.last().endsWith(QChar(0x2026)), ellipsis);
        for (const QString &line : lines)
            QVERIFY(metrics.horizontalAdvance(line) <= width);
    }

    // A file dialog stands over the asker's window, not the asker: the asker
    // may go while it is open, and the answer then counts for nothing. The
    // dialog is gone once the answer is there.
    void fileDialogAnswersWhileItsAskerStays_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("picked"); // a file of a temporary folder, empty: cancelled
        QTest::addColumn<QString>("whileOpen"); // "asker goes", "window goes" or nothing
        QTest::addColumn<bool>("answered");
        const QString existing = QStringLiteral("existing.txt");
        QTest::newRow("open, picked") << false << existing << QString() << true;
        QTest::newRow("open, cancelled") << false << QString() << QString() << false;
        QTest::newRow("save, picked") << true << QStringLiteral("new.csv") << QString() << true;
        // The dialog is still answered with a file here, but the result must be empty because the
        // asker is gone.
        QTest::newRow("asker goes, then picked") << false << existing << QStringLiteral("asker goes") << false;
        QTest::newRow("window goes") << true << QString() << QStringLiteral("window goes") << false;
    }

    void fileDialogAnswersWhileItsAskerStays()
    {
        QFETCH(bool, save);
        QFETCH(QString, picked);
        QFETCH(QString, whileOpen);
        QFETCH(bool, answered);
        QTemporaryDir files;
        // The rows that open a file pick this one, so it has to exist before the dialog is
        // answered. The row that saves names a file that does not exist yet.
        QFile existing(files.filePath(QStringLiteral("existing.txt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        // Held by pointer so that a row can destroy the window while the dialog is open; the asker
        // is its child and goes with it.
        auto window = std::make_unique<QWidget>();
        window->resize(640, 480);
        auto *asker = new QWidget(window.get());
        window->show();

        const QString title = QStringLiteral("选择文件");
        // A QCoro task starts running when it is called, not when it is awaited, so the dialog can
        // be found and answered before the await further down.
        QCoro::Task<QString> choice = save
            ? chooseFileToSave(asker, title, files.filePath(QStringLiteral("suggested.csv")),
                               QStringLiteral("CSV (*.csv)"))
            : chooseFileToOpen(asker, title, QStringLiteral("文本 (*.txt)"));
        // The guarded pointer turns null when the dialog is destroyed, which is how the checks
        // below see that it is gone.
        const QPointer<QFileDialog> dialog = shownFileDialog(window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), title);
        if (whileOpen == QLatin1String("asker goes"))
            delete asker;
        else if (whileOpen == QLatin1String("window goes"))
            window.reset();
        // Only its window takes the dialog along.
        QCOMPARE(dialog.isNull(), bool(!window));
        // In the row where the window goes there is no dialog left to answer. An empty path
        // cancels the dialog.
        if (dialog)
            answerFileDialog(dialog, picked.isEmpty() ? QString() : files.filePath(picked));

        // The task must finish in each row, even with the window destroyed; otherwise its caller
        // would wait forever. Tasks can only be moved, hence the std::move.
        QCOMPARE(awaitTask(std::move(choice)), answered ? files.filePath(picked) : QString());
        QVERIFY(!dialog);
    }

    // Sizes, types and dates of the file list are in the program's locale,
    // whatever the user's environment says.
    void fileDialogListsFilesInChinese()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        // The default locale is shared by the whole process. A failing check returns from the slot
        // early, and the guard restores the locale in that case too.
        const auto restore = qScopeGuard([previous] { QLocale::setDefault(previous); });
        QTemporaryDir files;
        QFile text(files.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(2048, 'x'));
        text.close();
        QVERIFY(QDir(files.path()).mkdir(QStringLiteral("folder")));
        QWidget window;
        window.show();

        QCoro::Task<QString> choice = chooseFileToSave(
            &window, QStringLiteral("保存"), files.filePath(QStringLiteral("a.csv")), QStringLiteral("全部 (*)"));
        QFileDialog *dialog = shownFileDialog(&window);
        QVERIFY(dialog);
        QAbstractProxyModel *list = dialog->proxyModel();
        QVERIFY(list);
        const auto *model = qobject_cast<QFileSystemModel *>(list->sourceModel());
        QVERIFY(model);
        // Finds the row by path in the file system model, then maps it through the dialog's proxy,
        // so the text is what the list shows. Columns 1, 2 and 3 are size, type and date.
        const auto cell = [&](const QString &name, int column) {
            const QModelIndex source = model->index(files.filePath(name));
            return list->mapFromSource(source.siblingAtColumn(column)).data().toString();
        };
        // QFileSystemModel reads folders in a thread of its own, so the first look has to wait for
        // the rows to arrive.
        QTRY_COMPARE(cell(QStringLiteral("folder"), 2), QStringLiteral("文件夹"));
        QCOMPARE(cell(QStringLiteral("notes.txt"), 2), QStringLiteral("TXT 文件"));
        QCOMPARE(cell(QStringLiteral("notes.txt"), 1), QLocale().formattedDataSize(2048));
        const QDateTime modified = QFileInfo(text).lastModified();
        QCOMPARE(cell(QStringLiteral("notes.txt"), 3), QLocale().toString(modified, QLocale::ShortFormat));
        // A full year followed by a slash shows the Chinese order: an English short date puts the
        // year last.
        QVERIFY(cell(QStringLiteral("notes.txt"), 3).contains(QString::number(modified.date().year()) + u'/'));

        // Cancels the dialog so that the task can end before the window and the folder go out of
        // scope.
        answerFileDialog(dialog, QString());
        QCOMPARE(awaitTask(std::move(choice)), QString());
    }

    // A lone request runs on the next turn of the event loop; a stream of
    // them, one per turn, runs at most once per frame.
    void throttleRunsAtMostOncePerFrame()
    {
        int runs = 0;
        FrameThrottle throttle([&] { ++runs; });
        throttle.request();
        throttle.request();
        // Still zero: a request only schedules the run, and the two requests together give a
        // single one.
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QVERIFY(!throttle.isPending());

        runs = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 200) {
            throttle.request();
            // One turn of the event loop per request, so requests come much faster than frames.
            QCoreApplication::processEvents();
        }
        // Elapsed milliseconds are divided by the interval's count, giving whole frames. With an
        // interval of 16, for example, 200 ms would hold 12 of them and allow 13 runs, as the
        // first run need not wait for a frame to pass. The lower bound catches a throttle that
        // constant requests keep postponing.
        const qint64 frames = elapsed.elapsed() / FrameThrottle::frameInterval.count();
        QVERIFY2(runs >= 1 && runs <= frames + 1,
                 qPrintable(QStringLiteral("%1 runs in %2 frames").arg(runs).arg(frames)));
    }
};

QTEST_MAIN(TestWidgetKit)
#include "test_widget_kit.moc"
