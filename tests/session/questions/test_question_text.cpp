/*
 * Checks the conversion of question text with HTML tags and LaTeX into one line of plain Unicode
 * text. The first table covers the replacements one by one and the input they must leave alone.
 * The later tests pin down what counts as white space, as a digit and as the inside of a formula,
 * where a regular expression engine with Unicode rules could give other results.
 */
#include "session/questions/question_text.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestQuestionText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("tags and inline powers") << u"<p>已知 $x^{2}+y^{2}=1$</p>"_s << u"已知 x²+y²=1"_s;
        QTest::newRow("fraction") << u"$\\frac{1}{2}$"_s << u"1/2"_s;
        QTest::newRow("root") << u"$\\sqrt{3}$"_s << u"√(3)"_s;
        // U+20D7 is a combining arrow, so it has to follow the letter it is drawn over.
        QTest::newRow("vector") << u"\\vec{a}"_s << u"a\u20D7"_s;
        QTest::newRow("cube") << u"x^3"_s << u"x³"_s;
        // Only the exponents 2 and 3 are shown raised in this table; here the caret and braces
        // vanish and "10" follows the base.
        QTest::newRow("other exponent follows its base") << u"x^{10}"_s << u"x10"_s;
        QTest::newRow("letter exponent") << u"x^n"_s << u"xn"_s;
        QTest::newRow("degrees") << u"30^{\\circ}"_s << u"30°"_s;
        QTest::newRow("braced subscript") << u"a_{1}+b"_s << u"a₍1₎+b"_s;
        QTest::newRow("one-character subscript") << u"a_1 + b"_s << u"a₍1₎ + b"_s;
        // The subscript is a command, so the brackets must enclose the resulting symbol and not
        // the command's name.
        QTest::newRow("subscript of a symbol") << u"a_\\alpha"_s << u"a₍α₎"_s;
        // Underscores are also used as blanks to fill in, so a run of them must not be taken for a
        // subscript.
        QTest::newRow("blank stays") << u"1+1=____。"_s << u"1+1=____。"_s;
        QTest::newRow("blank before a letter stays") << u"填空__x"_s << u"填空__x"_s;
        QTest::newRow("underscore before a space stays") << u"a_ b"_s << u"a_ b"_s;
        // The inner root is converted, but the fraction around it is not recognised: it loses its
        // backslash and braces, which leaves "frac", "√(2)" and "2" side by side.
        QTest::newRow("nested command unresolved") << u"\\frac{\\sqrt{2}}{2}"_s << u"frac√(2)2"_s;
        QTest::newRow("unknown command loses its backslash") << u"\\le"_s << u"le"_s;
        QTest::newRow("text command") << u"\\text{cm}^{2}"_s << u"cm²"_s;
        QTest::newRow("left and right") << u"\\left( x \\right)"_s << u"( x )"_s;
        QTest::newRow("display formula") << u"求 $$\\pi \\times 2$$ 的值"_s << u"求 π × 2 的值"_s;
        // The wide space command turns into white space, which then collapses with its neighbours
        // into one space.
        QTest::newRow("symbols") << u"\\perp \\pm \\qquad \\neq"_s << u"⊥ ± ≠"_s;
        // Tags are removed but entities are not decoded, so "&lt;" reaches the result unchanged.
        QTest::newRow("entities stay") << u"a &lt; b"_s << u"a &lt; b"_s;
        QTest::newRow("plain text only collapses spaces") << u"  你好\n\t世界  "_s << u"你好 世界"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void normalizes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(normalizeQuestionText(text), expected);
    }

    // ECMAScript's "\s": every one of its white-space characters collapses, the
    // zero-width space and U+0085 are not white space.
    void whiteSpaceClass()
    {
        const QString spaces = u"\t\n\v\f\r \u00a0\u1680\u2000\u2005\u200a\u2028\u2029\u202f\u205f\u3000\ufeff"_s;
        QCOMPARE(normalizeQuestionText(u"甲"_s + spaces + u"乙"_s), u"甲 乙"_s);
        QCOMPARE(normalizeQuestionText(u"甲\u200b乙"_s), u"甲\u200b乙"_s);
        QCOMPARE(normalizeQuestionText(u"甲\u0085乙"_s), u"甲\u0085乙"_s);
    }

    // "\d" is ASCII digits only: other digits after a caret are no exponent.
    void digitClass()
    {
        QCOMPARE(normalizeQuestionText(u"x^{2}"_s), u"x²"_s);
        // U+0662 is a digit two in another script. It is not raised, but the caret and braces
        // still go.
        QCOMPARE(normalizeQuestionText(u"x^{\u0662}"_s), u"x\u0662"_s);
        QCOMPARE(normalizeQuestionText(u"x^２"_s), u"x２"_s);
    }

    // "[^$]" spans line breaks: a formula over two lines is still a formula.
    void formulaSpansLines()
    {
        QCOMPARE(normalizeQuestionText(u"设 $a\n+b$ 为"_s), u"设 a +b 为"_s);
        // The line break collapses to a space, and the exponent is still raised although it no
        // longer touches its base.
        QCOMPARE(normalizeQuestionText(u"$$x\r\n^{2}$$"_s), u"x ²"_s);
    }
};

QTEST_GUILESS_MAIN(TestQuestionText)
#include "test_question_text.moc"
