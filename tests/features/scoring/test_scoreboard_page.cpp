// The scoreboard page against a real sorvaly-server: the rows as the teacher's
// scores and members slices hold them, refreshing, and exporting the CSV file to disk.
#include "core/network/api_client.h"
#include "features/scoring/csv_file_name.h"
#include "features/scoring/scoreboard_page.h"
#include "formula_view/formula_text_view.h"
#include "session/classroom/classroom_test_rig.h"
#include "support/await_task.h"
#include "support/file_dialog_answer.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/progress_spinner.h"
#include "ui/theme.h"
#include "ui/top_bar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Milliseconds. The waiting macros return as soon as their condition holds, so a generous limit
// costs time only when a test fails.
constexpr int kWait = 10000;

// A room at the given protocol level with its teacher and one student, and
// the teacher's scoreboard page in a window.
class ScoreboardHarness
{
public:
    // Merely prepares the rig. Starting the server can fail, so that is left to open(), whose
    // result a test can check.
    explicit ScoreboardHarness(int protocolVersion)
        : m_rig(ClassroomRig::level(protocolVersion))
    {
    }

    // The server must run before the pair can connect, and the pair must exist before the page is
    // built from the teacher's slices. When this returns false there is neither pair nor page, and
    // the accessors below must not be used. The page is resized by hand because the window has no
    // layout to do it.
    [[nodiscard]] bool open()
    {
        if (!m_rig.start())
            return false;
        m_pair = m_rig.openTeacherAndStudent();
        m_page = new ScoreboardPage(teacher().scores(), teacher().members(), &m_window);
        m_window.resize(720, 600);
        m_page->resize(m_window.size());
        m_window.show();
        return true;
    }

    ClassroomRig &rig() { return m_rig; }
    // Dereferences the pair unchecked, as do the two accessors below, so open() must have
    // succeeded first.
    ClassroomSessionController &teacher() { return *m_pair->teacher; }
    const ClassroomRouteArgs &teacherArgs() const { return m_pair->teacherArgs; }
    const ClassroomRouteArgs &studentArgs() const { return m_pair->studentArgs; }
    ScoreboardPage *page() const { return m_page; }
    // Deleting the page clears the QPointer, so page() is null afterwards. The window stays, and
    // saveDialog() keeps working because it searches the window.
    void closePage() { delete m_page.data(); }

    QString apiBaseUrl() { return m_rig.server().apiBaseUrl(); }
    QToolButton *button(const QString &name) const { return m_page->findChild<QToolButton *>(name); }
    QToolButton *exportButton() const { return button(QStringLiteral("exportScoresButton")); }
    // Tells the state by the object name of the stack's current widget, so it follows the page
    // that is shown and not merely one that exists.
    bool showsEmptyState() const
    {
        return m_page->findChild<QStackedWidget *>()->currentWidget()->objectName() == QLatin1String("scoresEmpty");
    }
    QList<QWidget *> rows() const { return m_page->findChildren<QWidget *>(QStringLiteral("scoreRow")); }
    // Empty when no notice is up, which lets a test wait for a notice to appear.
    QString noticeText() const
    {
        const Notice *notice = Notice::current(m_page);
        return notice ? notice->text() : QString();
    }
    QFileDialog *saveDialog() const { return shownFileDialog(&m_window); }

private:
    // Members are destroyed in reverse order: the window deletes the page first, then the sessions
    // whose slices the page uses go, and the rig with its server goes last. Reordering them would
    // let the page outlive what it was given.
    ClassroomRig m_rig;
    std::optional<ConnectedPair> m_pair;
    QWidget m_window;
    QPointer<ScoreboardPage> m_page;
};

// The text of a row's part, empty when the row does not show it.
QString rowPart(const QWidget *row, const QString &part)
{
    // The lookup is by type as well as name. A part of the same name that is another kind of
    // widget also gives an empty string, as does a label without text.
    const auto *label = row->findChild<ElidedLabel *>(part);
    return label ? label->text() : QString();
}

// Takes the first item the server finds for "math", or an empty string when it finds none; the
// caller has to check for that. The request is awaited here, so the local client outlives it.
QString anyItemId(ClassroomRig &rig)
{
    ApiClient api(rig.server().apiBaseUrl());
    const PaperItemsPage page = awaitTask(api.searchPaperItems(QString(), QStringLiteral("math")));
    return page.items.isEmpty() ? QString() : page.items.first().id;
}

} // namespace

class TestScoreboardPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(registerMaterialIconFont());
        applyAppTheme(*qApp, createAppTheme());
    }

    void exportOnlyFromProtocolThree_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("exportShown");
        QTest::newRow("protocol 2") << 2 << false;
        QTest::newRow("protocol 3") << 3 << true;
    }

    void exportOnlyFromProtocolThree()
    {
        QFETCH(int, version);
        QFETCH(bool, exportShown);
        ScoreboardHarness harness(version);
        QVERIFY(harness.open());
        QCOMPARE(harness.page()->topBar()->title(), QStringLiteral("本课成绩单"));
        QCOMPARE(harness.button(QStringLiteral("refreshScoresButton"))->toolTip(), QStringLiteral("刷新"));
        // Visibility is asked relative to the page, so the answer depends on the button and the
        // widgets between them, not on whether the window is on screen.
        QCOMPARE(harness.exportButton()->isVisibleTo(harness.page()), exportShown);
        QCOMPARE(harness.exportButton()->toolTip(), QStringLiteral("导出 CSV"));
        QVERIFY(harness.showsEmptyState());
    }

    // Scores the classroom never heard of come with a refresh; names come
    // from the members, the question from the preview or else the item id.
    void refreshBringsScoresWithNamesAndQuestions()
    {
        ScoreboardHarness harness(3);
        QVERIFY(harness.open());
        const QString itemId = anyItemId(harness.rig());
        QVERIFY(!itemId.isEmpty());
        // This second student never gets a nickname, so the row for it has to use the general name
        // "学生".
        const ClassroomRouteArgs unnamed = harness.rig().joinStudent(harness.teacherArgs());
        const QString named = harness.studentArgs().clientId();
        awaitTask(harness.teacher().members().updateMemberNickname(QStringLiteral("小明"), named));
        QVERIFY(harness.showsEmptyState());

        // The teacher's controller stops listening, so only a refresh shows what follows.
        awaitTask(harness.teacher().wsClient()->disconnect());
        const QString teacherId = harness.teacherArgs().clientId();
        const QString roomId = harness.teacherArgs().roomId();
        // A separate client writes to the server without passing through the teacher's slices, so
        // the page cannot learn of these scores from its own calls.
        ApiClient api(harness.apiBaseUrl());
        awaitTask(api.assignQuestionToStudent(teacherId, itemId, roomId, named));
        // The server's reply is kept because it holds the stem preview and the scoring time
        // against which the row is compared below.
        const StudentScore first = awaitTask(
            api.submitScore(teacherId, QStringLiteral("思路清晰"), itemId, roomId, 92, named));
        awaitTask(
            api.submitScore(teacherId, std::nullopt, QStringLiteral("no-such-item"), roomId, 7, unnamed.clientId()));

        // The click only starts the refresh; the rows arrive later, so the test polls until both
        // are there.
        harness.button(QStringLiteral("refreshScoresButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(harness.rows().size(), 2, kWait);
        QVERIFY(!harness.showsEmptyState());

        // Rows are found by title, so the test does not depend on their order. The titles differ
        // in name and score, so neither replaces the other in the map. A missing title gives a
        // null pointer, and the check below then prints the titles that were found.
        QMap<QString, QWidget *> rowByTitle;
        for (QWidget *row : harness.rows())
            rowByTitle.insert(rowPart(row, QStringLiteral("scoreRowTitle")), row);
        const QWidget *scored = rowByTitle.value(QStringLiteral("小明 · 92 分"));
        const QWidget *fallback = rowByTitle.value(QStringLiteral("学生 · 7 分"));
        QVERIFY2(scored && fallback, qPrintable(rowByTitle.keys().join(u'|')));

        QVERIFY(first.stemPreview && !first.stemPreview->isEmpty());
        // The preview's formulas typeset on its one line, none of their source shown.
        const auto *question = scored->findChild<FormulaTextView *>(QStringLiteral("scoreRowQuestion"));
        QVERIFY(question);
        // Typesetting may finish after the row appears, so the boxes are waited for before they
        // are examined.
        QTRY_VERIFY_WITH_TIMEOUT(!question->formulaBoxes().isEmpty(), kWait);
        // A box holds its formula without the delimiters: a box with source x is matched against
        // $x$ in the server's preview.
        for (const FormulaTextView::FormulaBox &box : question->formulaBoxes())
            QVERIFY2(first.stemPreview->contains(u'$' + box.source + u'$'), qPrintable(box.source));
        for (const QString &markup : {QStringLiteral("<p>"), QStringLiteral("$"), QStringLiteral("\\")})
            QVERIFY2(!question->displayedText().contains(markup), qPrintable(question->displayedText()));
        QCOMPARE(rowPart(scored, QStringLiteral("scoreRowComment")), QStringLiteral("思路清晰"));
        // The time is optional and has to be present before it is dereferenced. The row shows it
        // in local time, to the minute.
        QVERIFY(first.scoredAt);
        QCOMPARE(rowPart(scored, QStringLiteral("scoreRowTime")),
                 first.scoredAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        QCOMPARE(scored->findChild<QLabel *>(QStringLiteral("scoreBadge"))->text(), QStringLiteral("92"));

        // Here the question is found as an ElidedLabel, while the scored row above has a
        // FormulaTextView under the same name. With no preview to typeset, the plain item id is
        // shown.
        QCOMPARE(rowPart(fallback, QStringLiteral("scoreRowQuestion")), QStringLiteral("no-such-item"));
        QCOMPARE(rowPart(fallback, QStringLiteral("scoreRowComment")), QString());
        QCOMPARE(fallback->findChild<QLabel *>(QStringLiteral("scoreBadge"))->text(), QStringLiteral("7"));
    }

    // A score given while the page is open shows without a refresh.
    void scoreEventShowsAtOnce()
    {
        ScoreboardHarness harness(3);
        QVERIFY(harness.open());
        // Unlike the refresh test, this goes through the teacher's own scores slice with its
        // connection open, and nothing presses the refresh button.
        awaitTask(harness.teacher().scores().submitScore(std::nullopt, QStringLiteral("item-x"), 60,
                                                         harness.studentArgs().clientId()));
        QTRY_COMPARE_WITH_TIMEOUT(harness.rows().size(), 1, kWait);
        QCOMPARE(rowPart(harness.rows().first(), QStringLiteral("scoreRowTitle")), QStringLiteral("学生 · 60 分"));
    }

    // The chosen path gets the server's bytes; the notice names the suggested
    // file whatever path was chosen.
    void exportSavesWhereChosen_data()
    {
        QTest::addColumn<QString>("chosen"); // relative to a temporary folder; empty = cancel
        // Compared as a prefix, so the failure row need not spell out the reason that follows the
        // colon.
        QTest::addColumn<QString>("notice"); // "<suggested>" stands for the suggested name
        QTest::addColumn<bool>("written");
        QTest::newRow("cancelled") << QString() << QStringLiteral("已取消导出") << false;
        QTest::newRow("another name") << QStringLiteral("另一个名字.csv") << QStringLiteral("已保存 <suggested>")
                                      << true;
        // The folders in this path do not exist inside the temporary folder, so opening the file
        // fails whatever rights the user running the test has.
        QTest::newRow("unwritable folder")
            << QStringLiteral("missing/folder/x.csv") << QStringLiteral("导出失败：") << false;
    }

    void exportSavesWhereChosen()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, notice);
        QFETCH(bool, written);
        ScoreboardHarness harness(3);
        QVERIFY(harness.open());
        awaitTask(harness.teacher().scores().submitScore(QStringLiteral("=1+1"), QStringLiteral("item-x"), 88,
                                                         harness.studentArgs().clientId()));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // An empty path stands for cancelling the dialog. It also suits the check at the end,
        // since no file exists under an empty name.
        const QString path = chosen.isEmpty() ? QString() : folder.filePath(chosen);

        harness.exportButton()->click();
        // Disabled at once, so a second press cannot start a second download.
        QVERIFY(!harness.exportButton()->isEnabled());
        QVERIFY(harness.exportButton()->findChild<ProgressSpinner *>()->isVisibleTo(harness.page()));
        // The save dialog appears once the download is over, so the button is enabled again and
        // the spinner hidden while the dialog is still waiting for an answer.
        QTRY_VERIFY_WITH_TIMEOUT(harness.saveDialog(), kWait);
        QVERIFY(harness.exportButton()->isEnabled());
        QVERIFY(!harness.exportButton()->findChild<ProgressSpinner *>()->isVisibleTo(harness.page()));

        // Downloads the same CSV a second time to learn the name and bytes to expect. No score
        // changes between the two downloads.
        ApiClient api(harness.apiBaseUrl());
        const CsvDownloadResult served = awaitTask(
            api.downloadScoresCsv(harness.teacherArgs().clientId(), harness.teacherArgs().roomId()));
        QFileDialog *dialog = harness.saveDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("保存成绩单 CSV"));
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("CSV (*.csv)")});
        // Only the file name is compared, because the folder the dialog starts in depends on the
        // machine.
        const QFileInfo suggested(dialog->selectedFiles().value(0));
        QCOMPARE(suggested.fileName(), served.filename);
        QVERIFY(served.filename.endsWith(QLatin1String(".csv")));
        answerFileDialog(dialog, path);
        // The notice marks the end of the export, so the file is looked at only after it has
        // appeared.
        QTRY_VERIFY_WITH_TIMEOUT(!harness.noticeText().isEmpty(), kWait);
        QVERIFY2(
            harness.noticeText().startsWith(QString(notice).replace(QStringLiteral("<suggested>"), served.filename)),
            qPrintable(harness.noticeText()));
        QCOMPARE(QFile::exists(path), written);
        // The file must hold the server's bytes unchanged, including the UTF-8 byte order mark (EF
        // BB BF) at the start; decoding and encoding the text again could lose it.
        if (written) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), served.bytes);
            QVERIFY(served.bytes.startsWith("\xEF\xBB\xBF"));
        }
    }

    void failedDownloadIsReported()
    {
        ScoreboardHarness harness(3);
        QVERIFY(harness.open());
        // Stopped after the page has opened, so the download is the one step that fails.
        harness.rig().server().stop();
        harness.exportButton()->click();
        // The prefix ends at the bracket because the details of the exception may vary.
        QTRY_VERIFY_WITH_TIMEOUT(harness.noticeText().startsWith(QStringLiteral("导出失败：ApiException(")), kWait);
        QVERIFY(harness.exportButton()->isEnabled());
        // With nothing downloaded, the user must not be asked for a place to save.
        QVERIFY(!harness.saveDialog());
    }

    // A download that ends after the page closed saves nothing and says nothing.
    void closedPageDropsTheDownload()
    {
        ScoreboardHarness harness(3);
        QVERIFY(harness.open());
        // Called directly rather than through the button, so that the test holds the task and can
        // wait for its end. The task runs at once up to its first wait, which is why the page
        // already counts as exporting on the next line.
        QCoro::Task<> exported = harness.page()->exportCsv();
        QVERIFY(harness.page()->exporting());
        QVERIFY(!harness.exportButton()->isEnabled());
        harness.closePage();
        // The task goes on after its page is deleted and has to reach its end without touching it.
        awaitTask(std::move(exported));
        QVERIFY(!harness.saveDialog());
    }

    // The server's name only ever contributes a base name.
    void suggestedNameIsABaseName_data()
    {
        QTest::addColumn<QString>("served");
        QTest::addColumn<QString>("suggested");
        // The literals are stored as QString, because the test data stream converts C strings, so
        // they match the column type.
        QTest::newRow("plain") << "scores-123456-2024-05-06.csv"
                               << "scores-123456-2024-05-06.csv";
        QTest::newRow("parent folders") << "../../evil.csv"
                                        << "evil.csv";
        QTest::newRow("backslashes") << "..\\x.csv"
                                     << "x.csv";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("windows drive") << "C:\\Windows\\evil.csv"
                                       << "evil.csv";
        // There is no separator to cut at here, so the drive prefix has to be dropped by itself.
        QTest::newRow("drive relative") << "C:evil.csv"
                                        << "evil.csv";
        // Both kinds of slash separate, even mixed in one name: what follows the last one, c.csv,
        // is kept.
        QTest::newRow("mixed") << "a/b\\..\\c.csv"
                               << "c.csv";
        QTest::newRow("leading dots") << "...hidden.csv"
                                      << "hidden.csv";
        // The line break and the tab are removed from within the name, and the letters around them
        // close up to scores.csv.
        QTest::newRow("control characters") << "sc\nores\t.csv"
                                            << "scores.csv";
        // When nothing usable is left, the fixed name scores.csv is used. The same goes for the
        // rows below: nothing after the last slash, blanks alone, or an empty name.
        QTest::newRow("dots only") << ".."
                                   << "scores.csv";
        QTest::newRow("trailing separator") << "folder/"
                                            << "scores.csv";
        QTest::newRow("blank") << "  "
                               << "scores.csv";
        QTest::newRow("empty") << ""
                               << "scores.csv";
    }

    void suggestedNameIsABaseName()
    {
        QFETCH(QString, served);
        QFETCH(QString, suggested);
        // A plain function of the served name, so neither a server nor a page is needed here.
        QCOMPARE(suggestedCsvFileName(served), suggested);
    }
};

QTEST_MAIN(TestScoreboardPage)
#include "test_scoreboard_page.moc"
