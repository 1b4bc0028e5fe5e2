// The classroom's question panels: the displayed question's body, the student's
// assigned question, and the display panel following a real room's controller.
#include "features/questions/question_body.h"
#include "features/questions/question_content_view.h"
#include "features/questions/question_display_panel.h"
#include "features/questions/question_image.h"
#include "features/questions/student_assigned_question_panel.h"
#include "formula_view/question_latex_view.h"
#include "formula_view/shown_question_text.h"
#include "session/classroom/classroom_test_rig.h"
#include "support/await_task.h"
#include "support/widget_lookup.h"
#include "ui/chip.h"
#include "ui/fitted_scroll_area.h"
#include "ui/panel_placeholder.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWait = 10000;

QuestionSnapshot question(const QString &type, const QStringList &options = {}, const QStringList &optionsLatex = {})
{
    QuestionSnapshot snapshot;
    snapshot.type = type;
    snapshot.stem = u"<p>下列说法正确的是</p>"_s;
    snapshot.options = options;
    snapshot.optionsLatex = optionsLatex;
    return snapshot;
}

QStringList labelTexts(const QWidget &widget)
{
    return shownTexts(&widget);
}

} // namespace

class TestQuestionPanels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One table of labels for the body's chip and the assigned panel's caption;
    // short_answer is not translated here, unlike in the question bank.
    void typeLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("single") << u"single_choice"_s << u"单选"_s;
        QTest::newRow("multiple") << u"multiple_choice"_s << u"多选"_s;
        QTest::newRow("true/false") << u"true_false"_s << u"判断"_s;
        QTest::newRow("blank") << u"fill_blank"_s << u"填空"_s;
        QTest::newRow("short answer") << u"short_answer"_s << u"short_answer"_s;
        QTest::newRow("unknown") << u"unknown"_s << u"unknown"_s;
    }

    void typeLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);

        const QuestionBody body(question(type));
        QCOMPARE(body.findChild<Chip *>()->text(), label);
        QVERIFY(labelTexts(body).contains(u"当前题目"_s));

        const StudentAssignedQuestionPanel assigned(question(type, {u"A"_s}));
        QVERIFY(labelTexts(assigned).contains(u"我的练习 · "_s + label));
    }

    // Option i is typeset from optionsLatex[i] when that is not blank, else
    // from its own text, normalised until typeset; entries beyond the options are ignored.
    void optionRows_data()
    {
        QTest::addColumn<QStringList>("optionsLatex");
        QTest::addColumn<int>("formulas");
        QTest::addColumn<QStringList>("plainOptions");

        const QStringList plainBoth{u"x²"_s, u"½ 与 b"_s};
        QTest::newRow("first typeset, second blank")
            << QStringList{u"x^{2}"_s, u"  "_s} << 1 << QStringList{u"½ 与 b"_s};
        QTest::newRow("no formulas") << QStringList() << 0 << plainBoth;
        QTest::newRow("extra entries ignored") << QStringList{QString(), QString(), u"\\pi"_s} << 0 << plainBoth;
    }

    void optionRows()
    {
        QFETCH(QStringList, optionsLatex);
        QFETCH(int, formulas);
        QFETCH(QStringList, plainOptions);

        const QuestionBody body(question(u"single_choice"_s, {u"$x^{2}$"_s, u"<b>½</b> 与 b"_s}, optionsLatex));
        // The stem has no formula, so every formula view is an option.
        QCOMPARE(body.findChildren<QuestionLatexView *>().size(), formulas);
        const QStringList texts = labelTexts(body);
        QCOMPARE(texts.count(u"• "_s), 2);
        for (const QString &option : plainOptions)
            QVERIFY2(texts.contains(option), qPrintable(texts.join(u" | "_s)));
        // The option's display text shows, as plain text or as the formula's fallback until it is typeset.
        QVERIFY(texts.contains(u"x²"_s));
    }

    // An option that writes its formula amid prose keeps the prose (wrapped at
    // the unshown body's width); one that is a formula alone is typeset from
    // its separate source.
    void proseAroundAFormulaIsKept()
    {
        const QuestionBody body(
            question(u"single_choice"_s, {u"当 $\\Delta>0$ 时，有两个实数根"_s, u"$x$"_s}, {u"\\Delta>0"_s, u"x"_s}));
        QCOMPARE(body.findChildren<QuestionLatexView *>().size(), 1);
        const QStringList texts = shownTexts(&body);
        QVERIFY2(std::any_of(texts.begin(), texts.end(),
                             [](QString text) { return text.remove(u'\n').contains(u"有两个实数根"_s); }),
                 qPrintable(texts.join(u" | "_s)));
    }

    // The assigned panel shows a long plain stem in full and the options
    // under it, scrolling them below its caption when it is given less room.
    void assignedPanelScrollsLongContent()
    {
        QuestionSnapshot snapshot = question(u"single_choice"_s, {u"第一个选项"_s, u"第二个选项"_s});
        snapshot.stem = u"很长的练习题干，"_s.repeated(60);
        QWidget window;
        window.resize(260, 200);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new StudentAssignedQuestionPanel(snapshot, &window);
        layout->addWidget(panel);
        window.show();

        auto *stem = panel->findChild<FormulaTextView *>();
        QTRY_VERIFY(stem->displayedText().split(u'\n').size() > 6);
        QVERIFY(!stem->displayedText().endsWith(QChar(0x2026)));
        QVERIFY(labelTexts(*panel).contains(u"第二个选项"_s));
        QCOMPARE(panel->height(), 200);
        const QScrollBar &scrollBar = *panel->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(scrollBar.maximum() > 0);
        QVERIFY(scrollBar.isVisible());
        QVERIFY(findByText<QLabel>(panel, u"我的练习 · 单选"_s)->geometry().bottom()
                < panel->scrollArea()->geometry().top());

        // With room to spare it is as tall as its content, and nothing scrolls.
        window.resize(260, 2000);
        QTRY_COMPARE(scrollBar.maximum(), 0);
        QVERIFY(panel->height() < 2000);
    }

    // Waiting placeholder, then the displayed question growing the panel over
    // 220 ms, then the placeholder again when the teacher closes it.
    void displayPanelFollowsTheRoom()
    {
        ClassroomRig rig;
        QVERIFY(rig.start());
        ApiClient api(rig.server().apiBaseUrl());
        const PaperItemsPage page = awaitTask(api.searchPaperItems(QString(), u"math"_s));
        QVERIFY(!page.items.isEmpty());
        const auto room = rig.openTeacherAndStudent();

        QWidget window;
        window.resize(600, 700);
        auto *layout = new QVBoxLayout(&window);
        auto *panel = new QuestionDisplayPanel(room.student->questions(), &window);
        layout->addWidget(panel);
        layout->addStretch();
        window.show();

        auto *placeholder = panel->findChild<PanelPlaceholder *>();
        QVERIFY(placeholder);
        QVERIFY(labelTexts(*placeholder).contains(u"等待教师展示题目"_s));
        QTRY_COMPARE(panel->height(), QuestionDisplayPanel::kMinimumHeight);

        auto *animation = panel->findChild<QVariantAnimation *>();
        QCOMPARE(animation->duration(), QuestionDisplayPanel::kAnimationMs);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutCubic);
        const QSignalSpy moves(animation, &QAbstractAnimation::stateChanged);

        awaitTask(room.teacher->questions().displayQuestion(page.items.first().id));
        QTRY_VERIFY_WITH_TIMEOUT(panel->findChild<QuestionBody *>(), kWait);
        QVERIFY(panel->findChild<QScrollArea *>());
        QCOMPARE(panel->findChild<PanelPlaceholder *>(), nullptr);
        // The new content on screen is grown into, not jumped to.
        QVERIFY(!moves.isEmpty());
        QCOMPARE(moves.first().first().value<QAbstractAnimation::State>(), QAbstractAnimation::Running);
        // Once its images are in, it settles at the content's height: the body
        // at the panel's inner width, the top line and 12 px above and below.
        for (const QuestionImage *image : panel->findChildren<QuestionImage *>())
            QTRY_VERIFY_WITH_TIMEOUT(image->state() != QuestionImage::State::loading, kWait);
        auto *body = panel->findChild<QuestionBody *>();
        QTRY_COMPARE_WITH_TIMEOUT(panel->height(), body->heightForWidth(panel->width() - 32) + 25, kWait);
        QVERIFY(panel->height() > QuestionDisplayPanel::kMinimumHeight);
        QCOMPARE(body->height(), body->heightForWidth(body->width()));

        awaitTask(room.teacher->questions().closeQuestion());
        QTRY_VERIFY_WITH_TIMEOUT(panel->findChild<PanelPlaceholder *>(), kWait);
        QTRY_COMPARE(panel->height(), QuestionDisplayPanel::kMinimumHeight);
    }
};

// A displayed question may carry formulas, whose views start the web engine.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TestQuestionPanels test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_question_panels.moc"
