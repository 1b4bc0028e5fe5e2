#include "formula/formula_typesetter.h"
#include "formula/typeset_formula.h"
#include "formula_view/formula_text_view.h"
#include "formula_view/question_latex_view.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A window the width of a question panel holding one view.
std::unique_ptr<QWidget> windowWith(QWidget *view, int width = 480)
{
    auto window = std::make_unique<QWidget>();
    window->resize(width, 400);
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(view);
    layout->addStretch();
    window->show();
    return window;
}

} // namespace

class TestFormulaWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without a formula: the trimmed fallback in the given style, or nothing.
    void latexViewFallback()
    {
        QuestionLatexView empty(u"   "_s, u" \n "_s, {}, Qt::AlignLeading, nullptr, &m_typesetter);
        QCOMPARE(empty.findChild<QLabel *>(), nullptr);
        QCOMPARE(empty.maximumSize(), QSize(0, 0));

        const QuestionTextStyle style{18.0, QColor(0xC2, 0x41, 0x0C)};
        QuestionLatexView text(QString(), u"  <b>已知</b> x²  "_s, style, Qt::AlignLeading, nullptr, &m_typesetter);
        auto *label = text.findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->text(), u"<b>已知</b> x²"_s);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->font().pixelSize(), 18);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xC2, 0x41, 0x0C));
        QVERIFY(label->alignment() & Qt::AlignLeading);
        QCOMPARE(text.formula(), nullptr);
    }

    // The fallback shows until the formula is typeset, which then takes its
    // place at its own height; TeX MathJax cannot typeset keeps the fallback.
    void latexViewShowsFormula()
    {
        auto *view = new QuestionLatexView(u"  \\frac{a}{b} + \\sqrt{x} < 1  "_s, u"a/b + √x < 1"_s,
                                           QuestionTextStyle{20.0, QColor(0x15, 0x80, 0x3D)}, Qt::AlignLeading, nullptr,
                                           &m_typesetter);
        const auto window = windowWith(view);
        auto *fallback = view->findChild<QLabel *>();
        QVERIFY(fallback && fallback->isVisible());
        QCOMPARE(fallback->text(), u"a/b + √x < 1"_s);

        QTRY_VERIFY(view->formula());
        QVERIFY(!fallback->isVisible());
        QCOMPARE(view->height(), qCeil(view->formula()->size().height()));
        QVERIFY(view->formula()->size().height() > 20); // a fraction at 20 px stands taller than a line

        auto *broken = new QuestionLatexView(u"\\frac{a"_s, u"a/"_s, {}, Qt::AlignLeading, nullptr, &m_typesetter);
        const auto brokenWindow = windowWith(broken);
        // The failure comes back through the typesetter; once it did, the same request is answered at once.
        bool answered = false;
        m_typesetter.typeset(FormulaRequest{u"\\frac{a"_s, false, 14, QColor()}, this,
                             [&answered](const FormulaTypesetter::Result &) { answered = true; });
        QTRY_VERIFY(answered);
        QCoreApplication::processEvents();
        QCOMPARE(broken->formula(), nullptr);
        QVERIFY(broken->findChild<QLabel *>()->isVisible());
    }

    // Inline formulas sit on the prose's baseline inside the lines; a display
    // formula stands on a line of its own, centred; the lines wrap with the
    // width; a formula MathJax cannot typeset reads as its display text.
    void textViewLaysOutFormulas()
    {
        const QString stem = u"已知 $x^2+y^2=1$，且 $\\frac{1}{2}$ 为半径，求$$\\int_0^1 x\\,dx$$的值。"
                             "无法排版的 $\\frac{a$ 保留原文。"_s;
        auto *view = new FormulaTextView(stem, {}, nullptr, &m_typesetter);
        const auto window = windowWith(view, 600);
        QCOMPARE(view->formulaBoxes().size(), 0);

        QTRY_COMPARE(view->formulaBoxes().size(), 3);
        const auto boxes = view->formulaBoxes();
        QCOMPARE(boxes[0].source, u"x^2+y^2=1"_s);
        QCOMPARE(boxes[1].source, u"\\frac{1}{2}"_s);
        QCOMPARE(boxes[2].source, u"\\int_0^1 x\\,dx"_s);
        QVERIFY(!boxes[0].display && !boxes[1].display && boxes[2].display);
        // One line for the two inline formulas, one baseline through them, each box across it.
        QCOMPARE(boxes[0].baseline, boxes[1].baseline);
        for (const auto &box : boxes)
            QVERIFY(box.rect.top() < box.baseline && box.rect.bottom() > box.baseline);
        QVERIFY(boxes[1].rect.left() > boxes[0].rect.right());
        // The display formula below, centred.
        QVERIFY(boxes[2].rect.top() >= boxes[1].rect.bottom());
        QVERIFY(qAbs(boxes[2].rect.center().x() - view->width() / 2.0) < 1);
        QCOMPARE(view->height(), view->heightForWidth(view->width()));

        // Narrow, the prose and formulas wrap onto more lines; no box leaves the width.
        const int wideHeight = view->heightForWidth(600);
        window->resize(160, 600);
        QTRY_VERIFY(view->width() < 200);
        QVERIFY(view->heightForWidth(view->width()) > wideHeight);
        const auto narrow = view->formulaBoxes();
        QCOMPARE(narrow.size(), 3);
        QVERIFY(narrow[1].baseline > narrow[0].baseline);
        for (const auto &box : narrow)
            QVERIFY(box.rect.right() <= view->width() || box.rect.left() == 0);
        // The formula that cannot be typeset reads as its normalised text.
        QVERIFY(view->displayedText().contains(u"保留原文"_s));
        QVERIFY(view->displayedText().contains(u"fraca"_s));
    }

    // A display formula is set off from the lines above and below it: a
    // fraction, taller than the prose, touches neither the formula on the line
    // above nor the one on the line below.
    void textViewSetsOffDisplayFormulas()
    {
        auto *view = new FormulaTextView(u"上一行 $x$ 的文字$$\\frac{a}{b}$$下一行 $y$ 的文字"_s, {}, nullptr,
                                         &m_typesetter);
        const auto window = windowWith(view, 600);
        QTRY_COMPARE(view->formulaBoxes().size(), 3);
        const auto boxes = view->formulaBoxes();
        QVERIFY(boxes[1].display);
        const qreal clearance = view->font().pixelSize() / 2.0;
        QVERIFY2(boxes[1].rect.top() - boxes[0].rect.bottom() >= clearance,
                 qPrintable(u"%1 above"_s.arg(boxes[1].rect.top() - boxes[0].rect.bottom())));
        QVERIFY2(boxes[2].rect.top() - boxes[1].rect.bottom() >= clearance,
                 qPrintable(u"%1 below"_s.arg(boxes[2].rect.top() - boxes[1].rect.bottom())));
        QVERIFY(view->height() >= boxes[2].rect.bottom());
    }

    // With a line limit the view is that many lines tall, the last ending in
    // an ellipsis, and no formula beyond the cut is laid out; a text that
    // fits shows in full without one.
    void textViewLineLimit()
    {
        const QString stem = u"第一行的 $x^2$ 文字，"_s + u"很长的题干文字，"_s.repeated(20) + u"末尾 $\\frac{1}{2}$"_s;
        auto *view = new FormulaTextView(stem, {}, nullptr, &m_typesetter);
        view->setMaxLines(2);
        const auto window = windowWith(view, 300);
        QTRY_COMPARE(view->formulaBoxes().size(), 1);
        QCOMPARE(view->formulaBoxes().first().source, u"x^2"_s);
        const QStringList lines = view->displayedText().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QTRY_COMPARE(view->height(), view->heightForWidth(300));
        QVERIFY(view->height() < 3 * view->fontMetrics().lineSpacing());

        auto *fits = new FormulaTextView(u"短的 $x^2$"_s, {}, nullptr, &m_typesetter);
        fits->setMaxLines(2);
        const auto fitsWindow = windowWith(fits, 300);
        QTRY_COMPARE(fits->formulaBoxes().size(), 1);
        QCOMPARE(fits->displayedText(), u"短的 "_s);
    }

private:
    FormulaTypesetter m_typesetter;
};

QTEST_MAIN(TestFormulaWidgets)
#include "test_formula_widgets.moc"
