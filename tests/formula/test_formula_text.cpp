/*
 * Checks how splitFormulaText cuts a text into prose, inline formulas and display formulas. Each
 * data row pairs a text with the parts expected in order, and the test runs once per row,
 * comparing the whole lists.
 */
#include "formula/formula_text.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = FormulaTextPart::Kind;

FormulaTextPart prose(const QString &text)
{
    return {Kind::Prose, text};
}

FormulaTextPart inlineFormula(const QString &tex)
{
    return {Kind::InlineFormula, tex};
}

FormulaTextPart displayFormula(const QString &tex)
{
    return {Kind::DisplayFormula, tex};
}

} // namespace

Q_DECLARE_METATYPE(QList<FormulaTextPart>)

class TestFormulaText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<FormulaTextPart>>("parts");
        QTest::newRow("prose only") << u"已知三角形"_s << QList{prose(u"已知三角形"_s)};
        QTest::newRow("inline") << u"设 $x^2$ 为正"_s
                                << QList{prose(u"设 "_s), inlineFormula(u"x^2"_s), prose(u" 为正"_s)};
        QTest::newRow("display") << u"求$$\\int_0^1 x\\,dx$$的值"_s
                                 << QList{prose(u"求"_s), displayFormula(u"\\int_0^1 x\\,dx"_s), prose(u"的值"_s)};
        // In the run of three dollars the first closes the inline formula and the other two open
        // the display one; no empty prose part appears between them.
        QTest::newRow("adjacent formulas") << u"$a$$$b$$"_s << QList{inlineFormula(u"a"_s), displayFormula(u"b"_s)};
        // In prose the escape is resolved to a plain dollar, while inside a formula the backslash
        // stays, since TeX needs it there.
        QTest::newRow("escaped dollar") << u"价格 \\$5，$x$"_s << QList{prose(u"价格 $5，"_s), inlineFormula(u"x"_s)};
        QTest::newRow("escaped dollar inside") << u"$a\\$b$"_s << QList{inlineFormula(u"a\\$b"_s)};
        // A dollar without a partner stays in the prose, which remains one part.
        QTest::newRow("unclosed") << u"共 $5 元"_s << QList{prose(u"共 $5 元"_s)};
        QTest::newRow("blank formula") << u"空 $ $ 白"_s << QList{prose(u"空 $ $ 白"_s)};
        QTest::newRow("empty") << QString() << QList<FormulaTextPart>{};
    }

    void splits()
    {
        QFETCH(QString, text);
        QFETCH(QList<FormulaTextPart>, parts);
        QCOMPARE(splitFormulaText(text), parts);
    }
};

QTEST_GUILESS_MAIN(TestFormulaText)
#include "test_formula_text.moc"
