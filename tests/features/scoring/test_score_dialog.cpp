// The score dialog: what it shows, what it returns, and every way to leave it.
#include "features/scoring/score_dialog.h"
#include "formula_view/formula_text_view.h"
#include "support/await_task.h"
#include "support/widget_lookup.h"
#include "ui/icons.h"
#include "ui/modal_barrier.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <memory>

using DialogOutcome = std::optional<ScoreDialogResult>;

namespace {

// Sets just the id and the stem; the other fields of the snapshot keep their defaults.
QuestionSnapshot questionWithStem(const QString &stem)
{
    QuestionSnapshot question;
    question.itemId = QStringLiteral("item-1");
    question.stem = stem;
    return question;
}

// A window with a page over which the dialog opens; the open dialog and its
// pending outcome.
class DialogHarness
{
public:
    // The dialog opens inside the initializer list, before the window is sized and shown. QCoro
    // tasks start when called, so showScoreDialog has already run up to its first wait when the
    // constructor returns, and dialog() can find the dialog at once.
    explicit DialogHarness(const QString &stem = QStringLiteral("1 + 1 = ?"))
        : m_page(new QWidget(&m_window))
        , m_outcome(showScoreDialog(m_page, questionWithStem(stem), QStringLiteral("小明")))
    {
        m_window.resize(800, 600);
        m_window.show();
    }

    QWidget &window() { return m_window; }
    QWidget *page() const { return m_page; }
    // Looked up afresh on each call and null once the dialog is gone. The accessors below
    // dereference it unchecked, so they may be used only while the dialog is open: read labels
    // before save(), not after.
    ScoreDialog *dialog() const { return m_window.findChild<ScoreDialog *>(); }
    QSlider *slider() const { return dialog()->findChild<QSlider *>(QStringLiteral("scoreSlider")); }
    QPlainTextEdit *comment() const { return dialog()->findChild<QPlainTextEdit *>(QStringLiteral("scoreComment")); }
    QString label(const QString &name) const { return dialog()->findChild<QLabel *>(name)->text(); }
    FormulaTextView *stem() const { return dialog()->findChild<FormulaTextView *>(QStringLiteral("scoreDialogStem")); }
    void save() const { buttonWithText(dialog(), QStringLiteral("保存"))->click(); }
    // Moves the task out, so it can be called once per harness. It waits for the dialog to finish,
    // so the action that closes the dialog has to come first.
    DialogOutcome outcome() { return awaitTask(std::move(m_outcome)); }

private:
    // The order of these members matters: the page needs the window as its parent, and
    // showScoreDialog needs the page. The window owns the page. A test may still delete the page
    // itself, because Qt then takes it off the window's child list, but page() dangles from then
    // on.
    QWidget m_window;
    QWidget *m_page;
    QCoro::Task<DialogOutcome> m_outcome;
};

} // namespace

class TestScoreDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The icon font and the theme apply to the whole application, so setting them once serves
        // every test here.
        QVERIFY(registerMaterialIconFont());
        applyAppTheme(*qApp, createAppTheme());
    }

    void savingUntouchedGivesEightyAndNoComment()
    {
        DialogHarness harness;
        QVERIFY(harness.dialog());
        QCOMPARE(harness.dialog()->windowTitle(), QStringLiteral("为 小明 打分"));
        QCOMPARE(harness.label(QStringLiteral("scoreDialogTitle")), QStringLiteral("为 小明 打分"));
        QCOMPARE(harness.label(QStringLiteral("scoreLine")), QStringLiteral("分数：80"));
        QCOMPARE(harness.label(QStringLiteral("scoreSliderValue")), QStringLiteral("80"));
        QCOMPARE(harness.stem()->displayedText(), QStringLiteral("1 + 1 = ?"));

        harness.save();
        const DialogOutcome outcome = harness.outcome();
        QVERIFY(outcome.has_value());
        QCOMPARE(outcome->score, 80);
        // No comment comes back as an absent value, not as an empty string.
        QCOMPARE(outcome->comment, std::nullopt);
    }

    void commentIsTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("saved");
        // Whitespace alone, line breaks and tabs included, counts as no comment, hence the empty
        // optional rather than an empty string.
        QTest::newRow("only spaces") << QStringLiteral("   \n\t ") << std::optional<QString>();
        QTest::newRow("surrounding spaces") << QStringLiteral("  很好  ") << std::optional(QStringLiteral("很好"));
        // Trimming touches the two ends only: the outer line breaks go and the one between the
        // lines stays.
        QTest::newRow("inner lines kept")
            << QStringLiteral("\n第一行\n第二行\n") << std::optional(QStringLiteral("第一行\n第二行"));
    }

    void commentIsTrimmed()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, saved);
        DialogHarness harness;
        harness.comment()->setPlainText(typed);
        harness.save();
        QCOMPARE(harness.outcome()->comment, saved);
    }

    // Arrows step by one, Home and End reach the ends; both labels follow.
    void sliderKeysReachBothEnds_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("score");
        // The expected values start from the untouched score of 80: one step right gives 81, one
        // step left 79. End and Home give the limits, 100 and 0.
        QTest::newRow("right") << int(Qt::Key_Right) << 81;
        QTest::newRow("left") << int(Qt::Key_Left) << 79;
        QTest::newRow("end") << int(Qt::Key_End) << 100;
        QTest::newRow("home") << int(Qt::Key_Home) << 0;
    }

    void sliderKeysReachBothEnds()
    {
        QFETCH(int, key);
        QFETCH(int, score);
        DialogHarness harness;
        // The key event goes straight to the slider, so this test does not depend on which widget
        // has the focus.
        QTest::keyClick(harness.slider(), Qt::Key(key));
        QCOMPARE(harness.label(QStringLiteral("scoreLine")), QStringLiteral("分数：") + QString::number(score));
        QCOMPARE(harness.label(QStringLiteral("scoreSliderValue")), QString::number(score));
        harness.save();
        QCOMPARE(harness.outcome()->score, score);
    }

    // Enter writes a new line in the comment; Tab leaves the comment for the buttons.
    void keyboardInTheComment()
    {
        DialogHarness harness;
        // Tab moves the focus within an active window, so the test waits for activation before it
        // presses any key.
        QVERIFY(QTest::qWaitForWindowActive(harness.dialog()));
        QCOMPARE(harness.dialog()->focusWidget(), harness.slider());
        QTest::keyClick(harness.slider(), Qt::Key_Tab);
        QCOMPARE(harness.dialog()->focusWidget(), harness.comment());

        QTest::keyClicks(harness.comment(), QStringLiteral("ab"));
        QTest::keyClick(harness.comment(), Qt::Key_Return);
        QTest::keyClicks(harness.comment(), QStringLiteral("c"));
        // Still being visible shows that Return went into the text and did not press a default
        // button, which would have closed the dialog.
        QVERIFY(harness.dialog()->isVisible());
        QCOMPARE(harness.comment()->toPlainText(), QStringLiteral("ab\nc"));

        QTest::keyClick(harness.comment(), Qt::Key_Tab);
        // The button is recognised by its style property, not its caption: after the comment, the
        // focus lands on a button of the "text" variant.
        QCOMPARE(harness.dialog()->focusWidget()->property("variant").toString(), QStringLiteral("text"));
        harness.save();
        QCOMPARE(harness.outcome()->comment, std::optional(QStringLiteral("ab\nc")));
    }

    void longStemIsCutToTwoLines()
    {
        // Five characters repeated 40 times make 200 characters without a line break, so both
        // displayed lines come from wrapping, and the text left over has to end in an ellipsis
        // (U+2026).
        DialogHarness harness(QStringLiteral("很长的题干").repeated(40));
        const QStringList lines = harness.stem()->displayedText().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // The view must be exactly as tall as the cut text needs at its current width, with no
        // room kept for the hidden rest.
        QCOMPARE(harness.stem()->height(), harness.stem()->heightForWidth(harness.stem()->width()));
    }

    void everyWayOutButSaveGivesNothing_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"cancel", "escape", "click outside", "close", "page gone"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }

    void everyWayOutButSaveGivesNothing()
    {
        QFETCH(QString, way);
        DialogHarness harness;
        // With a comment typed, there is something to lose: an exit that wrongly saved would
        // return a result holding this text.
        harness.comment()->setPlainText(QStringLiteral("不会保存"));
        auto *barrier = harness.window().findChild<ModalBarrier *>();
        QVERIFY(barrier && barrier->isVisible());

        // The click at (4, 4) is in the barrier's own coordinates, close to its top left corner
        // and so away from the dialog. The last branch deletes the page the dialog was opened for,
        // and the pending task still has to finish.
        if (way == QLatin1String("cancel"))
            buttonWithText(harness.dialog(), QStringLiteral("取消"))->click();
        else if (way == QLatin1String("escape"))
            QTest::keyClick(harness.dialog(), Qt::Key_Escape);
        else if (way == QLatin1String("click outside"))
            QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(4, 4));
        else if (way == QLatin1String("close")) // from the event loop, as a close request comes
            QMetaObject::invokeMethod(harness.dialog(), &QWidget::close, Qt::QueuedConnection);
        else
            delete harness.page();

        // The queued close has not run yet at this point; it is delivered when the event loop runs
        // during this wait.
        QCOMPARE(harness.outcome(), std::nullopt);
        // The barrier may outlive the outcome by a few turns of the event loop, so its removal is
        // polled for rather than checked once.
        QTRY_VERIFY(!harness.window().findChild<ModalBarrier *>());
    }
};

QTEST_MAIN(TestScoreDialog)
#include "test_score_dialog.moc"
