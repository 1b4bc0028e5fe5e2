#include "formula/formula_drawing.h"
#include "formula/formula_text.h"
#include "formula/formula_typesetter.h"
#include "formula/mathjax_engine.h"
#include "formula/mathjax_glyph_outlines.h"
#include "formula/typeset_formula.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Collects what a typesetter delivers.
struct Delivery
{
    int calls = 0;
    FormulaTypesetter::Result formula;

    FormulaTypesetter::Callback callback()
    {
        return [this](const FormulaTypesetter::Result &result) {
            ++calls;
            formula = result;
        };
    }
};

} // namespace

class TestFormulaTypesetter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_engine.isLoaded()); }

    // The packaged MathJax typesets TeX into one svg element with its size in
    // ex and the baseline as vertical-align; a fraction reaches below it.
    void typesetsSvg()
    {
        const std::optional<QString> svg = m_engine.typeset(u"\\frac{a}{b}+\\sqrt{x}<1"_s, false);
        QVERIFY(svg);
        QVERIFY(svg->startsWith(u"<svg"_s));
        QVERIFY(svg->contains(u"vertical-align:"_s));
        const auto drawing = FormulaDrawing::fromSvg(*svg, m_glyphs);
        QVERIFY(drawing);
        QVERIFY(drawing->widthEx() > 5);
        QVERIFY(drawing->heightEx() > 2);
        QVERIFY(drawing->depthEx() > 0.3 && drawing->depthEx() < drawing->heightEx() / 2);

        // Display mode sets the fraction larger.
        const auto display = FormulaDrawing::fromSvg(m_engine.typeset(u"\\frac{a}{b}"_s, true).value(), m_glyphs);
        const auto inlined = FormulaDrawing::fromSvg(m_engine.typeset(u"\\frac{a}{b}"_s, false).value(), m_glyphs);
        QVERIFY(display->heightEx() > inlined->heightEx());
    }

    void typesetsSchoolMaths_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::newRow("ams environment") << u"\\begin{aligned}x+y&=1\\\\x-y&=3\\end{aligned}"_s;
        QTest::newRow("ams matrix") << u"\\begin{pmatrix}1&0\\\\0&1\\end{pmatrix}"_s;
        QTest::newRow("ams symbols") << u"a\\geqslant b\\leqslant c\\because\\therefore"_s;
        QTest::newRow("ams arrow with text") << u"A\\xrightarrow{\\triangle}B"_s;
        QTest::newRow("long equals sign") << u"A\\xlongequal{\\text{点燃}}B"_s;
        QTest::newRow("new command") << u"\\newcommand{\\R}{\\mathbb{R}}x\\in\\R"_s;
        QTest::newRow("bold symbol") << u"\\boldsymbol{a}\\cdot\\boldsymbol{b}"_s;
        QTest::newRow("cancel") << u"\\frac{\\cancel{2}x}{\\cancel{2}}"_s;
        QTest::newRow("colour") << u"\\color{red}{x}+\\textcolor{blue}{y}"_s;
        QTest::newRow("vectors and angles") << u"\\overrightarrow{AB}\\perp\\vec{a},\\angle A=30^\\circ"_s;
        QTest::newRow("fonts") << u"\\mathbb{Z}\\mathcal{F}\\mathrm{d}x\\mathbf{v}\\mathit{f}"_s;
    }

    // What school maths writes typesets with the packages the module registers.
    void typesetsSchoolMaths()
    {
        QFETCH(QString, tex);
        QVERIFY(m_engine.typeset(tex, false));
    }

    // Every formula of the built-in question bank typesets: its stems and
    // options with their $…$ and $$…$$ formulas, and their TeX fields.
    void typesetsTheQuestionBank()
    {
        QFile file(QStringLiteral(SORVALY_QUESTION_BANK));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray items = QJsonDocument::fromJson(file.readAll()).object().value(u"items"_s).toArray();
        QVERIFY(!items.isEmpty());
        int formulas = 0;
        for (const QJsonValue &item : items) {
            const QJsonObject question = item.toObject();
            QStringList texts{question.value(u"stem"_s).toString()};
            for (const QJsonValue &option : question.value(u"options"_s).toArray())
                texts.append(option.toString());
            QStringList sources;
            for (const QString &text : texts) {
                for (const FormulaTextPart &part : splitFormulaText(text)) {
                    if (part.kind != FormulaTextPart::Kind::Prose)
                        sources.append(part.text);
                }
            }
            sources.append(question.value(u"stem_latex"_s).toString());
            for (const QJsonValue &option : question.value(u"options_latex"_s).toArray())
                sources.append(option.toString());
            for (const QString &source : std::as_const(sources)) {
                if (source.isEmpty())
                    continue;
                ++formulas;
                QVERIFY2(m_engine.typeset(source, false),
                         qPrintable(question.value(u"id"_s).toString() + u": "_s + source));
            }
        }
        QVERIFY(formulas > 20);
    }

    void failsOnBrokenTex_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::newRow("unclosed brace") << u"\\frac{a"_s;
        QTest::newRow("undefined macro") << u"\\undefinedmacro x"_s;
        QTest::newRow("double superscript") << u"x^^2"_s;
        QTest::newRow("stray end") << u"\\end{matrix}"_s;
        QTest::newRow("nested too deep") << QString(2000, u'{') + u"x"_s + QString(2000, u'}');
        QTest::newRow("too long") << u"x+"_s.repeated(25000) + u"1"_s;
        QTest::newRow("script text") << u"'); throw new Error('x'); ('"_s;
    }

    // TeX MathJax cannot typeset gives nothing, and the engine goes on working.
    void failsOnBrokenTex()
    {
        QFETCH(QString, tex);
        const std::optional<QString> svg = m_engine.typeset(tex, false);
        if (tex.startsWith(u'\''))
            QVERIFY(svg && svg->contains(u"data-mml-node"_s)); // only ever TeX: plain symbols
        else
            QVERIFY(!svg);
        QVERIFY(m_engine.typeset(u"x"_s, false));
    }

    // Chinese in \text{} is text without glyphs in MathJax's fonts, measured by
    // the host: two characters take about two em (4.5 ex).
    void measuresChineseText()
    {
        const auto drawing = FormulaDrawing::fromSvg(m_engine.typeset(u"\\text{面积}=x"_s, false).value(), m_glyphs);
        QVERIFY(drawing->widthEx() > 2 / FormulaDrawing::kExPerEm + 2);
        QVERIFY(drawing->widthEx() < 2 / FormulaDrawing::kExPerEm + 6);
    }

    // Stretchy delimiters are drawn through nested svg with clipping: the bars of
    // \left| \right| run nearly the whole height of the formula's box, and no
    // ink falls outside the box.
    void drawsStretchyCharacters()
    {
        const auto drawing = FormulaDrawing::fromSvg(
            m_engine.typeset(u"\\left|\\frac{x^2}{2}\\right|"_s, false).value(), m_glyphs);
        QVERIFY(drawing);
        const TypesetFormula formula(drawing, 40, Qt::black);
        const QSize box = formula.size().toSize();
        QImage image(box + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            formula.paint(&painter, QPointF(20, 20));
        }
        const QRect inside(QPoint(19, 19), box + QSize(2, 2));
        int barTop = image.height();
        int barBottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) < 64)
                    continue;
                QVERIFY2(inside.contains(x, y), qPrintable(u"ink at %1, %2"_s.arg(x).arg(y)));
                if (x < 20 + box.width() / 10) {
                    barTop = qMin(barTop, y);
                    barBottom = qMax(barBottom, y);
                }
            }
        }
        QVERIFY(barBottom - barTop > box.height() * 0.8);
    }

    // Results come back on this thread and are kept by source, mode, size and
    // colour: the same request is answered at once with the same formula.
    void cachesResults()
    {
        FormulaTypesetter typesetter;
        QObject receiver;
        Delivery first;
        const FormulaRequest request{u"x^2+y^2=1"_s, false, 20, Qt::darkGreen};
        typesetter.typeset(request, &receiver, first.callback());
        QCOMPARE(first.calls, 0);
        QTRY_COMPARE(first.calls, 1);
        QVERIFY(first.formula);
        QVERIFY(first.formula->ascent() > 0 && first.formula->descent() > 0);

        Delivery again;
        typesetter.typeset(request, &receiver, again.callback());
        QCOMPARE(again.calls, 1);
        QCOMPARE(again.formula, first.formula);

        // Twice the size from the source typeset before: at once, twice as wide.
        Delivery larger;
        typesetter.typeset(FormulaRequest{request.source, false, 40, Qt::darkGreen}, &receiver, larger.callback());
        QCOMPARE(larger.calls, 1);
        QCOMPARE(larger.formula->size().width(), first.formula->size().width() * 2);

        // A failure is kept too.
        Delivery broken;
        typesetter.typeset(FormulaRequest{u"\\frac{"_s, false, 20, Qt::black}, &receiver, broken.callback());
        QTRY_COMPARE(broken.calls, 1);
        QVERIFY(!broken.formula);
        Delivery brokenAgain;
        typesetter.typeset(FormulaRequest{u"\\frac{"_s, false, 20, Qt::black}, &receiver, brokenAgain.callback());
        QCOMPARE(brokenAgain.calls, 1);
        QVERIFY(!brokenAgain.formula);
    }

    // A receiver gone before its formula is typeset is not called; another
    // waiting for the same formula still is.
    void skipsReceiversGone()
    {
        FormulaTypesetter typesetter;
        QObject staying;
        Delivery gone;
        Delivery kept;
        {
            QObject leaving;
            typesetter.typeset(FormulaRequest{u"\\sqrt{2}"_s}, &leaving, gone.callback());
            typesetter.typeset(FormulaRequest{u"\\sqrt{2}"_s}, &staying, kept.callback());
        }
        QTRY_COMPARE(kept.calls, 1);
        QCOMPARE(gone.calls, 0);
    }

private:
    MathJaxEngine m_engine;
    MathJaxGlyphOutlines m_glyphs;
};

QTEST_MAIN(TestFormulaTypesetter)
#include "test_formula_typesetter.moc"
