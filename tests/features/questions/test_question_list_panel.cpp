// The question-bank panel against a real sorvaly-server: searching its bank,
// the hits' details, where a tap sends an item, and the current-question banner.
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "features/questions/member_selection.h"
#include "features/questions/question_item_tile.h"
#include "features/questions/question_list_panel.h"
#include "features/questions/question_search_model.h"
#include "session/classroom/classroom_test_rig.h"
#include "support/await_task.h"
#include "support/recording_http_server.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/theme.h"
#include "ui/themed_button.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {

// Drives a teacher's question panel through its widgets and checks what its model, tiles, notice
// and banner then say. PanelHarness starts a classroom with one student and puts the panel in a
// window; its open() has to succeed before its other helpers are used. A typical test reads the
// expected item ids through a client of its own, types a search, waits on the event loop and
// compares. Searching and detail loading are asynchronous, so checks made right after a click see
// the state before any answer, and later ones poll for up to kWait milliseconds.
constexpr int kWait = 10000;

// A room with its teacher and one student, and the teacher's panel in a window.
class PanelHarness
{
public:
    // The protocol version is fixed when the rig is built, so a test that wants an older one, such
    // as the row with version 2, passes it here and not to open().
    explicit PanelHarness(int protocolVersion = 3)
        : m_rig(ClassroomRig::level(protocolVersion))
    {
    }

    // `bank` answers the panel's searches, the teacher's own client when null.
    [[nodiscard]] bool open(QuestionListPanelOptions options = {}, ApiClient *bank = nullptr)
    {
        // The rig must be running before anyone can join it. On failure m_pair and m_panel stay
        // empty, which is why callers wrap open() in QVERIFY and go no further.
        if (!m_rig.start())
            return false;
        m_pair = m_rig.openTeacherAndStudent();
        // The window owns the panel as its parent. The panel gets the client by reference, so a
        // bank passed in has to outlive the harness; tests declare it before the harness for that
        // reason.
        m_panel = new QuestionListPanel(teacher().questions(), teacher().members(), m_selection,
                                        bank ? *bank : teacher().apiClient(), std::move(options), &m_window);
        m_panel->setExpanded(true);
        m_window.resize(480, 720);
        // No layout manages the window, so the panel is given the window's size by hand.
        m_panel->resize(m_window.size());
        m_window.show();
        return true;
    }

    ClassroomRig &rig() { return m_rig; }
    // Dereferences m_pair, which is empty until open() has succeeded.
    ClassroomSessionController &teacher() { return *m_pair->teacher; }
    // The member list's selection, as the teacher's lesson view keeps it.
    MemberSelection &selection() { return m_selection; }
    const ClassroomRouteArgs &teacherArgs() const { return m_pair->teacherArgs; }
    const ClassroomRouteArgs &studentArgs() const { return m_pair->studentArgs; }
    QuestionListPanel *panel() const { return m_panel; }
    QuestionSearchModel &model() const { return m_panel->model(); }

    // Finds a child by object name and type, and gives null when there is none. Most callers use
    // the result unchecked, so renaming a widget in the panel crashes these tests instead of
    // failing a comparison.
    template<typename Widget>
    Widget *part(const QString &name) const
    {
        return m_panel->findChild<Widget *>(name);
    }
    QString resultsPage() const
    {
        return part<QStackedWidget>(QStringLiteral("questionResults"))->currentWidget()->objectName();
    }
    // Asks whether the row would show if the panel did, so the answer does not depend on the
    // window really being on screen.
    bool errorShown() const { return part<QWidget>(QStringLiteral("questionSearchError"))->isVisibleTo(m_panel); }
    // Null while no question is displayed; the tests use that as the sign that the banner is
    // absent.
    QWidget *banner() const { return part<QWidget>(QStringLiteral("currentQuestionBanner")); }
    // No notice reads as an empty string, so comparing with an empty string checks that none is
    // shown.
    QString noticeText() const
    {
        const Notice *notice = Notice::current(m_panel);
        return notice ? notice->text() : QString();
    }
    QStringList tileIds() const
    {
        QStringList ids;
        for (const QuestionItemTile *tile : m_panel->tiles())
            ids.append(tile->itemId());
        return ids;
    }
    // Null when no tile carries the id.
    QuestionItemTile *tile(const QString &itemId) const
    {
        for (QuestionItemTile *tile : m_panel->tiles())
            if (tile->itemId() == itemId)
                return tile;
        return nullptr;
    }

    // Looks the subject up by its code, not its label. An unknown code gives index -1, which
    // leaves the box with nothing selected.
    void chooseSubject(const QString &code)
    {
        auto *subject = part<QComboBox>(QStringLiteral("questionSubject"));
        subject->setCurrentIndex(subject->findData(code));
    }
    // Types the keyword and presses Enter in the field.
    void searchFor(const QString &keyword)
    {
        auto *field = part<QLineEdit>(QStringLiteral("questionKeyword"));
        field->setText(keyword);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Returns at once when no search is running, so it must follow a call that has already started
    // one. It tells only that the search ended, not whether it succeeded.
    [[nodiscard]] bool waitForSearch() const
    {
        return QTest::qWaitFor([this] { return !model().searching(); }, kWait);
    }
    // Waits until every hit's detail has settled.
    [[nodiscard]] bool waitForDetails() const
    {
        // With no tiles the condition holds immediately, so wait for the hits first or this proves
        // nothing about details.
        return QTest::qWaitFor(
            [this] {
                // The list is kept in a local so that both iterators come from the same container;
                // two calls to tiles() could give two separate lists.
                const QList<QuestionItemTile *> tiles = m_panel->tiles();
                return std::none_of(tiles.cbegin(), tiles.cend(),
                                    [](const QuestionItemTile *tile) { return tile->loading(); });
            },
            kWait);
    }

private:
    // Members are destroyed in reverse order: the window takes the panel with it first, then the
    // selection, the pair and the rig go. The panel was given references into these, so the window
    // must stay declared after them.
    ClassroomRig m_rig;
    std::optional<ConnectedPair> m_pair;
    MemberSelection m_selection;
    QWidget m_window;
    // Becomes null by itself when the panel is deleted early, as closedPanelDropsTheSearch does.
    QPointer<QuestionListPanel> m_panel;
};

// The bank's ids for a search, straight from the server.
QStringList bankIds(PanelHarness &harness, const QString &keyword, const QString &subject)
{
    // Uses a separate client, so the expected ids do not pass through the panel or its model. They
    // keep the server's order, and the tests compare the tiles against that order too.
    ApiClient api(harness.rig().server().apiBaseUrl());
    QStringList ids;
    for (const PaperItemSummary &item : awaitTask(api.searchPaperItems(keyword, subject)).items)
        ids.append(item.id);
    return ids;
}

} // namespace

// Each test that needs a room builds its own harness, so stopping a server or deleting a panel
// cannot disturb the next test. A slot ending in _data supplies the rows for the slot of the same
// name, which runs once per row.
class TestQuestionListPanel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests, and a failure here keeps them all from running.
    void initTestCase()
    {
        QVERIFY(registerMaterialIconFont());
        applyAppTheme(*qApp, createAppTheme());
    }

    void subjectsInOrder()
    {
        // Joining everything into one string checks codes, labels, order and count in a single
        // comparison.
        QStringList pairs;
        for (const QuestionSubject &subject : questionSubjects())
            pairs.append(subject.code + u'=' + subject.label);
        QCOMPARE(pairs.join(u' '),
                 QStringLiteral("math=数学 physics=物理 chemistry=化学 biology=生物 english=英语 "
                                "chinese=语文"));
    }

    // A loaded detail wins over the preview, except where it is empty.
    void detailPreferredOverPreview_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("detailStem");
        QTest::addColumn<QStringList>("detailImages");
        QTest::addColumn<QString>("detailType");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QString>("label");
        const QStringList full{QStringLiteral("/full.png")};
        const QStringList preview{QStringLiteral("/preview.png")};
        QTest::newRow("not loaded") << false << QString() << QStringList() << QString() << QStringLiteral("预览")
                                    << preview << QStringLiteral("单选");
        QTest::newRow("loaded") << true << QStringLiteral("完整题干") << full << QStringLiteral("short_answer")
                                << QStringLiteral("完整题干") << full << QStringLiteral("简答");
        // The fallback is per field: stem and images come from the preview because the detail has
        // none, while the type still comes from the detail, giving 判断 and not the item's 单选.
        QTest::newRow("empty stem, no images") << true << QString() << QStringList() << QStringLiteral("true_false")
                                               << QStringLiteral("预览") << preview << QStringLiteral("判断");
        // A type without a label is shown as its raw code.
        QTest::newRow("unknown type") << true << QStringLiteral("完整题干") << full << QStringLiteral("unknown")
                                      << QStringLiteral("完整题干") << full << QStringLiteral("unknown");
    }

    void detailPreferredOverPreview()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, detailStem);
        QFETCH(QStringList, detailImages);
        QFETCH(QString, detailType);
        PaperItemSummary item;
        item.id = QStringLiteral("x");
        item.type = QStringLiteral("single_choice");
        item.stemPreview = QStringLiteral("预览");
        item.stemImages = {QStringLiteral("/preview.png")};
        PaperItemDetail detail;
        detail.type = detailType;
        detail.stem = detailStem;
        detail.stemImages = detailImages;
        // Null stands for a detail that has not loaded, so the detail's values play no part in the
        // first row.
        const PaperItemDetail *shown = loaded ? &detail : nullptr;
        QTEST(preferredStem(item, shown), "stem");
        QTEST(preferredImages(item, shown), "images");
        QTEST(preferredTypeLabel(item, shown), "label");
    }

    // Fresh, failed and empty: the placeholder only when nothing went wrong.
    void placeholderErrorAndNoHits()
    {
        PanelHarness harness;
        QVERIFY(harness.open());
        QCOMPARE(harness.resultsPage(), QStringLiteral("questionPlaceholder"));
        QVERIFY(!harness.errorShown());

        harness.searchFor(QStringLiteral("不存在的关键词zzz"));
        // The event loop has not run since Enter was pressed, so the answer cannot have been
        // handled yet and the busy state is certain to be seen.
        QVERIFY(harness.model().searching());
        QVERIFY(!harness.part<QLineEdit>(QStringLiteral("questionKeyword"))->isEnabled());
        QCOMPARE(harness.resultsPage(), QStringLiteral("questionSearching"));
        QVERIFY(harness.waitForSearch());
        QCOMPARE(harness.resultsPage(), QStringLiteral("questionPlaceholder"));

        harness.rig().server().stop();
        harness.part<QPushButton>(QStringLiteral("questionSearchButton"))->click();
        QVERIFY(harness.waitForSearch());
        QVERIFY(harness.errorShown());
        QVERIFY(harness.model().searchError());
        // A failed search shows the tiles page with no tiles on it, whereas the search without
        // hits above went back to the placeholder.
        QCOMPARE(harness.resultsPage(), QStringLiteral("questionTiles"));
        QVERIFY(harness.tileIds().isEmpty());
        QVERIFY(harness.part<QLineEdit>(QStringLiteral("questionKeyword"))->isEnabled());
        QCOMPARE(harness.part<QPushButton>(QStringLiteral("questionSearchButton"))->text(), QStringLiteral("搜"));
    }

    // The subject only takes effect with the next search; that search keeps
    // the old tiles until its hits come but drops their details and rings at once.
    void secondSearchKeepsTilesUntilItsHitsCome()
    {
        PanelHarness harness;
        QVERIFY(harness.open());
        const QStringList math = bankIds(harness, QString(), QStringLiteral("math"));
        const QStringList physics = bankIds(harness, QString(), QStringLiteral("physics"));
        QVERIFY(!math.isEmpty() && !physics.isEmpty());

        // Read in the turn after the hits came, before any detail can have come back.
        QList<bool> ringsWithFirstHits;
        // Receiver of the connection below. It is declared after the list the lambda writes to, so
        // it is destroyed first and the connection ends before that list is gone.
        QObject context;
        connect(
            &harness.model(), &QuestionSearchModel::resultsChanged, &context,
            [&] {
                // Keeps only the first reading that found tiles. A signal that arrives while there
                // are none appends nothing, so the next one is tried; later signals, when details
                // may be in, are ignored.
                if (!ringsWithFirstHits.isEmpty())
                    return;
                for (const QuestionItemTile *tile : harness.panel()->tiles())
                    ringsWithFirstHits.append(tile->loading());
            },
            Qt::QueuedConnection);
        // No subject has been chosen and the keyword is only blanks, yet the result must equal the
        // math list fetched with an empty keyword. This covers both the default subject and the
        // trimming.
        harness.searchFor(QStringLiteral("  "));
        QTRY_VERIFY_WITH_TIMEOUT(!ringsWithFirstHits.isEmpty(), kWait);
        QCOMPARE(harness.tileIds(), math);
        // One true per hit: with three hits the list must be true, true, true, so each tile was
        // loading when its hits appeared.
        QCOMPARE(ringsWithFirstHits, QList<bool>(math.size(), true));
        QVERIFY(harness.waitForDetails());
        QVERIFY(harness.model().detailFor(math.first()));

        harness.chooseSubject(QStringLiteral("physics"));
        QVERIFY(!harness.model().searching());
        QCOMPARE(harness.tileIds(), math);

        harness.part<QPushButton>(QStringLiteral("questionSearchButton"))->click();
        // From here to the loop over the tiles nothing runs the event loop, so these checks
        // describe what the click alone did. Waiting in between would let the physics hits replace
        // the tiles.
        QVERIFY(harness.model().searching());
        QCOMPARE(harness.tileIds(), math);
        QCOMPARE(harness.resultsPage(), QStringLiteral("questionTiles"));
        QVERIFY(!harness.model().detailFor(math.first()));
        for (const QuestionItemTile *tile : harness.panel()->tiles())
            QVERIFY(!tile->loading() && !tile->error());
        QTRY_COMPARE_WITH_TIMEOUT(harness.tileIds(), physics, kWait);
        QVERIFY(harness.waitForDetails());
    }

    // Tiles show the detail once loaded; a short answer is "简答".
    void tileShowsTheDetail()
    {
        PanelHarness harness;
        QVERIFY(harness.open());
        harness.chooseSubject(QStringLiteral("chinese"));
        harness.searchFor(QStringLiteral("静夜思"));
        // The keyword has to match exactly one item in the bank, since the test goes on to read
        // the first tile.
        QTRY_COMPARE_WITH_TIMEOUT(harness.tileIds().size(), 1, kWait);
        QVERIFY(harness.waitForDetails());
        const QuestionItemTile *tile = harness.panel()->tiles().first();
        QCOMPARE(tile->typeLabel(), QStringLiteral("简答"));
        // Null until the detail has loaded, so it is checked before use.
        const PaperItemDetail *detail = harness.model().detailFor(tile->itemId());
        QVERIFY(detail);
        QCOMPARE(tile->stem(), detail->stem);
        QVERIFY(!tile->error());
    }

    // Where a tap sends the item, by the selection's mode and the panel's input.
    void tapTargets_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("multiSelect");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("assignToFocused");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("notice"); // empty: the room shows the question
        QTest::newRow("room") << 3 << false << 0 << false << false << QString() << QString();
        QTest::newRow("batch of three") << 3 << true << 3 << false << false << QStringLiteral("发给选中 3 人")
                                        << QStringLiteral("已发给 3 人");
        QTest::newRow("batch, none selected") << 3 << true << 0 << false << false << QStringLiteral("发给选中 0 人")
                                              << QStringLiteral("请先在成员列表选择学生");
        // Three students are selected, but with protocol 2 the hint stays empty and the question
        // goes to the whole room, leaving multi-select mode on.
        QTest::newRow("multi-select without batch support")
            << 2 << true << 3 << false << false << QString() << QString();
        QTest::newRow("focused student") << 3 << false << 0 << true << true << QStringLiteral("发给该生")
                                         << QStringLiteral("已发给该生");
        QTest::newRow("no focused student")
            << 3 << false << 0 << true << false << QStringLiteral("发给该生") << QStringLiteral("请先在顶栏选择学生");
    }

    void tapTargets()
    {
        QFETCH(int, protocol);
        QFETCH(bool, multiSelect);
        QFETCH(int, selected);
        QFETCH(bool, assignToFocused);
        QFETCH(bool, focused);
        QFETCH(QString, hint);
        QFETCH(QString, notice);
        PanelHarness harness(protocol);
        QuestionListPanelOptions options;
        options.assignToFocusedStudent = assignToFocused;
        QVERIFY(harness.open(options));
        ClassroomSessionController &teacher = harness.teacher();
        // Starts with the student who joined in open(), and the loop adds the rest: for three
        // selected it joins two more. With none selected the list still holds one, which the focus
        // step relies on.
        QStringList students{harness.studentArgs().clientId()};
        while (students.size() < selected)
            students.append(harness.rig().joinStudent(harness.teacherArgs()).clientId());
        harness.selection().setMemberMultiSelectMode(multiSelect);
        for (int i = 0; i < selected; ++i)
            harness.selection().toggleStudentSelection(students[i]);
        if (focused)
            awaitTask(teacher.members().focusStudent(students.first()));

        harness.searchFor(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!harness.tileIds().isEmpty(), kWait);
        QuestionItemTile *tile = harness.panel()->tiles().first();
        // Waits for the tile to reflect the mode, selection and focus set above before it is
        // pressed, since the hint tells where the press will send the item.
        QTRY_COMPARE_WITH_TIMEOUT(tile->hint(), hint, kWait);
        // The press is made with the keyboard: Space on the focused tile.
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Space);

        if (notice.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(harness.banner(), kWait);
            QCOMPARE(teacher.questions().currentQuestion()->itemId, tile->itemId());
            QCOMPARE(harness.noticeText(), QString());
            // Sending to the room must leave the selection mode as the row set it; only a batch
            // that was sent ends it.
            QCOMPARE(harness.selection().memberMultiSelectMode(), multiSelect);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(harness.noticeText(), notice, kWait);
        QVERIFY(!harness.banner());
        // Only the batch row has this notice. The rows that ask for a student first stop after the
        // checks above, having sent nothing.
        if (notice == QStringLiteral("已发给 3 人")) {
            // The selection leaves multi-select mode, and the hint goes with it.
            QTRY_VERIFY_WITH_TIMEOUT(!harness.selection().memberMultiSelectMode(), kWait);
            QCOMPARE(tile->hint(), QString());
            for (const QString &student : students)
                QTRY_VERIFY_WITH_TIMEOUT(teacher.questions().studentQuestions().contains(student), kWait);
        }
    }

    // "关闭" withdraws the room's question; refused, the banner stays and the
    // client's message shows.
    void closeBanner()
    {
        PanelHarness harness;
        QVERIFY(harness.open());
        const QString itemId = bankIds(harness, QString(), QStringLiteral("math")).first();
        // Displays the question through the controller, so this test does not depend on searching
        // or tiles.
        awaitTask(harness.teacher().questions().displayQuestion(itemId));
        QTRY_VERIFY_WITH_TIMEOUT(harness.banner(), kWait);
        QVERIFY(harness.banner()->findChild<QPushButton *>(QStringLiteral("closeQuestionButton")));

        harness.rig().server().stop();
        // The expected text is not written out: the same request is made against the stopped
        // server and its message kept. If that request did not throw, the text would stay empty
        // and the check below would fail.
        QString refusal;
        try {
            ApiClient api(harness.rig().server().apiBaseUrl());
            awaitTask(api.closeQuestion(harness.teacherArgs().clientId(), harness.teacherArgs().roomId()));
        } catch (const ApiException &error) {
            refusal = error.message();
        }
        QVERIFY(!refusal.isEmpty());
        harness.banner()->findChild<QPushButton *>(QStringLiteral("closeQuestionButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(harness.noticeText(), refusal, kWait);
        QVERIFY(harness.banner());
        // The refused close must leave the controller's question in place as well as the banner.
        QVERIFY(harness.teacher().questions().currentQuestion());

        QVERIFY(harness.rig().server().start());
        // The restarted server is of use only once the teacher has reconnected, so the second
        // click waits for that, with a longer limit than kWait.
        QTRY_COMPARE_WITH_TIMEOUT(harness.teacher().connectionState(), WsConnectionState::connected, 30000);
        harness.banner()->findChild<QPushButton *>(QStringLiteral("closeQuestionButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!harness.banner(), kWait);
    }

    // The real server's bank always answers in form; another server may not.
    // An answer the client cannot decode ends the search like any failure:
    // the error row, no hits, the controls back. A hit whose detail cannot be
    // decoded keeps its tile, with the detail's error.
    void undecodableAnswerEndsTheSearch_data()
    {
        QTest::addColumn<QByteArray>("body"); // every answer of the bank
        QTest::addColumn<QString>("searchError"); // empty: the search succeeds
        QTest::addColumn<QString>("detailError");
        const QString unreadable = QStringLiteral("题库返回的数据无法识别，请稍后重试");
        QTest::newRow("not JSON") << QByteArray("<html>502 Bad Gateway</html>") << unreadable << QString();
        QTest::newRow("items of the wrong kind") << QByteArray(R"({"items": "none"})") << unreadable << QString();
        // One hit that cannot be decoded fails the whole search; the remaining hits are not shown
        // on their own.
        QTest::newRow("hit without an id")
            << QByteArray(R"({"items": [{"stem_preview": "预览"}]})") << unreadable << QString();
        // The same body is no detail: a detail names its id.
        QTest::newRow("detail without an id") << QByteArray(R"({"items": [{"id": "q-1", "stem_preview": "预览"}]})")
                                              << QString() << QStringLiteral("题目详情加载失败");
    }

    void undecodableAnswerEndsTheSearch()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, searchError);
        QFETCH(QString, detailError);
        // The server and its client are declared before the harness, so they are still there when
        // the panel is destroyed.
        RecordingHttpServer bank;
        QVERIFY(bank.listen());
        ApiClient bankClient(bank.baseUrl());
        PanelHarness harness;
        // Only the panel's searches and details go to the recording server; the room itself still
        // runs on the rig's.
        QVERIFY(harness.open({}, &bankClient));
        // First a hit, from an answer that serves as the page and as its detail.
        bank.answerWith(CannedResponse(R"({"id": "q-0", "items": [{"id": "q-0"}]})"));
        harness.searchFor(QString());
        QVERIFY(harness.waitForSearch());
        QVERIFY(harness.waitForDetails());
        // A tile must be present before the bad answer comes, otherwise the empty list checked
        // later would not show that the failure removed it.
        QCOMPARE(harness.tileIds(), QStringList{QStringLiteral("q-0")});

        // The same body now answers both the search and any detail request that follows.
        bank.answerWith(CannedResponse(body));
        harness.searchFor(QString());
        QVERIFY(harness.model().searching());
        QVERIFY(harness.waitForSearch());
        QVERIFY(harness.part<QComboBox>(QStringLiteral("questionSubject"))->isEnabled());
        QVERIFY(harness.part<QLineEdit>(QStringLiteral("questionKeyword"))->isEnabled());
        auto *button = harness.part<ThemedButton>(QStringLiteral("questionSearchButton"));
        QVERIFY(!button->isBusy());
        QCOMPARE(button->text(), QStringLiteral("搜"));
        // No error reads as an empty string, which is how the row marks a search that succeeds.
        QCOMPARE(harness.model().searchError().value_or(QString()), searchError);
        QCOMPARE(harness.errorShown(), !searchError.isEmpty());
        QCOMPARE(harness.part<QLabel>(QStringLiteral("questionSearchErrorText"))->text(), searchError);
        if (!searchError.isEmpty()) {
            QVERIFY(harness.tileIds().isEmpty());
            return;
        }
        QCOMPARE(harness.tileIds(), QStringList{QStringLiteral("q-1")});
        QVERIFY(harness.waitForDetails());
        // The search succeeded with q-1, but its body has no id at the top level, so as a detail
        // it fails and the error lands on the tile.
        QCOMPARE(harness.tile(QStringLiteral("q-1"))->error(), detailError);
    }

    // A search that ends after the panel went away changes nothing.
    void closedPanelDropsTheSearch()
    {
        PanelHarness harness;
        QVERIFY(harness.open());
        // Turns null when the model is destroyed, which lets the test check that deleting the
        // panel takes the model with it.
        const QPointer<QuestionSearchModel> model(&harness.model());
        harness.searchFor(QString());
        // The search is still under way, as the event loop has not run since it started. Deleting
        // the panel also removes it from its window, so the harness does not delete it a second
        // time.
        delete harness.panel();
        QVERIFY(!model);
        // A later search of the same client still completes.
        QVERIFY(!awaitTask(harness.teacher().apiClient().searchPaperItems(QString(), QStringLiteral("math")))
                     .items.isEmpty());
    }
};

// Supplies main() with the application object that initTestCase themes through qApp. The include
// after it is needed because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestQuestionListPanel)
#include "test_question_list_panel.moc"
