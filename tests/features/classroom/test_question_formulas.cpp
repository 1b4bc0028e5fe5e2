// Every view that shows a question's stem typesets its $…$ and $$…$$ formulas,
// shows a formula MathJax cannot typeset as its normalised text, and shows no
// markup of the stem's source.
#include "features/questions/question_body.h"
#include "features/questions/question_content_view.h"
#include "features/questions/question_image_loader.h"
#include "features/questions/question_item_tile.h"
#include "features/questions/student_assigned_question_panel.h"
#include "features/scoring/score_dialog.h"
#include "formula_view/formula_text_view.h"
#include "session/questions/question_text.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// One data-driven test runs over a table of factories, and each factory builds a different view
// from the same question. The test places the view in a shown window, takes the first
// FormulaTextView inside it as the stem and waits until the stem holds a box for each of its two
// well-formed formulas. It then checks the boxes' sources, kinds and placing, the text shown
// around them and the final height. The wait is in milliseconds.
constexpr int kWait = 10000;
// Kept without dollar signs, because a box reports its source without the delimiters and is
// compared with these constants.
const QString kInline = u"ax^{2}+bx+c=0\\;(a\\neq 0)"_s;
const QString kDisplay = u"x=\\frac{-b\\pm\\sqrt{b^{2}-4ac}}{2a}"_s;
// The brace never closes, so this formula gets no box and must appear as text.
const QString kBroken = u"\\frac{a"_s;

QuestionSnapshot question()
{
    QuestionSnapshot snapshot;
    snapshot.itemId = u"math-005"_s;
    snapshot.type = u"multiple_choice"_s;
    // The broken formula comes first, so the test also shows that a failure does not stop the
    // formulas after it. The three-argument arg() fills all places in one pass and does not rescan
    // inserted text.
    snapshot.stem = u"<p>坏的 $%1$ 与 $%2$ 的根</p>$$%3$$<p>下列说法正确的是</p>"_s.arg(kBroken, kInline, kDisplay);
    snapshot.options = {u"两根之和为 $\\frac{b}{a}$"_s, u"两根之积为 $\\frac{c}{a}$"_s};
    return snapshot;
}

using ViewMaker = std::function<QWidget *(QWidget *window)>;

} // namespace

// Test table columns go through Qt's meta-type system. The macro specialises a Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(ViewMaker)

class TestQuestionFormulas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stemIsTypesetInEveryView_data()
    {
        QTest::addColumn<ViewMaker>("make");
        // Rows hold factories, not widgets, because the table is filled before the test's window
        // exists.
        QTest::newRow("question bank tile") << ViewMaker([](QWidget *window) -> QWidget * {
            auto *tile = new QuestionItemTile(u"math-005"_s, new QuestionImageLoader(window), window);
            tile->setQuestion(question().stem, {});
            return tile;
        });
        QTest::newRow("current-question banner, three lines") << ViewMaker([](QWidget *window) -> QWidget * {
            return new QuestionContentView(question().stem, std::nullopt, {}, 3, true, window);
        });
        QTest::newRow("patrol panel, four lines") << ViewMaker([](QWidget *window) -> QWidget * {
            return new QuestionContentView(question().stem, std::nullopt, {}, 4, true, window);
        });
        QTest::newRow("display panel's body")
            << ViewMaker([](QWidget *window) -> QWidget * { return new QuestionBody(question(), window); });
        QTest::newRow("assigned question") << ViewMaker(
            [](QWidget *window) -> QWidget * { return new StudentAssignedQuestionPanel(question(), window); });
        QTest::newRow("score dialog") << ViewMaker([](QWidget *window) -> QWidget * {
            return new ScoreDialog(question(), u"小明"_s, ScoreDialog::defaultScore, window);
        });
    }

    void stemIsTypesetInEveryView()
    {
        QFETCH(ViewMaker, make);
        // Owns the view as its child, so a check that fails and returns early still destroys it.
        QWidget window;
        window.resize(900, 700);
        auto *layout = new QVBoxLayout(&window);
        QWidget *view = make(&window);
        layout->addWidget(view);
        layout->addStretch();
        window.show();

        const QList<FormulaTextView *> texts = view->findChildren<FormulaTextView *>();
        QVERIFY(!texts.isEmpty());
        FormulaTextView *stem = texts.first();
        // Two boxes, not three: the broken formula has none. Typesetting may end after the window
        // is shown, hence the retry, and the boxes are read only afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(stem->formulaBoxes().size(), 2, kWait);
        const auto boxes = stem->formulaBoxes();
        QCOMPARE(boxes[0].source, kInline);
        QVERIFY(!boxes[0].display);
        QCOMPARE(boxes[1].source, kDisplay);
        QVERIFY(boxes[1].display);
        // The display formula stands below the line of the inline one, taller than the prose.
        QVERIFY(boxes[1].rect.top() > boxes[0].rect.bottom() - 0.01);
        QVERIFY(boxes[1].rect.height() > stem->fontMetrics().height());

        const QString shown = stem->displayedText();
        // The fallback text must itself be free of dollar signs and backslashes, or the loop below
        // would reject it.
        QVERIFY2(shown.contains(normalizeQuestionText(kBroken)), qPrintable(shown));
        for (const QString &markup : {u"<p>"_s, u"$"_s, u"\\frac"_s, u"\\"_s})
            QVERIFY2(!shown.contains(markup), qPrintable(shown));
        // Retried because the layout may still be adopting the height of the typeset text.
        QTRY_COMPARE(stem->height(), stem->heightForWidth(stem->width()));
    }
};

QTEST_MAIN(TestQuestionFormulas)
#include "test_question_formulas.moc"
