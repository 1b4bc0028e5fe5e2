/*
 * Checks the HTML page built for a formula, and the two helpers whose output it embeds: the
 * escaping of text and the CSS form of a colour. The helpers are tested through data tables, then
 * one test looks for their results inside a whole page. The checks search for exact fragments, so
 * a change of spacing or attribute order in the page breaks them even if a browser would render
 * the same thing.
 */
#include "session/questions/formula_page.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestFormulaPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escapesHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all four") << u"a<b & \"c\""_s << u"a&lt;b &amp; &quot;c&quot;"_s;
        // Text that already looks escaped gets no special treatment: its ampersand is escaped
        // again. A second pass over escaped text would therefore show the entity to the reader.
        QTest::newRow("ampersand once") << u"&lt;"_s << u"&amp;lt;"_s;
        QTest::newRow("single quote stays") << u"it's"_s << u"it's"_s;
        QTest::newRow("script") << u"</div><script>x()</script>"_s << u"&lt;/div&gt;&lt;script&gt;x()&lt;/script&gt;"_s;
    }

    void escapesHtml()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(escapeHtml(text), expected);
    }

    void colorToCss_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("expected");
        QTest::newRow("opaque black") << QColor(Qt::black) << u"#000000"_s;
        // The channel value 0x0A must become "0a"; without the padding the string would have five
        // digits and be no valid colour.
        QTest::newRow("lowercase, padded") << QColor::fromRgba(0xFF0A0BCDu) << u"#0a0bcd"_s;
        QTest::newRow("alpha dropped") << QColor::fromRgba(0x80231A16u) << u"#231a16"_s;
        // Qt's transparent is black with alpha 0, so dropping the alpha leaves plain black.
        QTest::newRow("transparent") << QColor(Qt::transparent) << u"#000000"_s;
    }

    void colorToCss()
    {
        QFETCH(QColor, color);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot has the same name and hides the free
        // function.
        QCOMPARE(::colorToCss(color), expected);
    }

    // The page carries the escaped formula between inline delimiters, the style
    // rules with the size written with a fraction, and names KaTeX's files only
    // relative to its base URL.
    void page()
    {
        const QString html = formulaPageHtml(u"a<b \\frac{1}{2}"_s, QColor::fromRgba(0xFF231A16u), 14);
        QVERIFY(html.contains(u"<div id=\"content\">\\(a&lt;b \\frac{1}{2}\\)</div>"_s));
        QVERIFY(html.contains(
            u"body { margin: 0; padding: 0; background: transparent; color: #231a16; font-size: 14.0px; }"_s));
        QVERIFY(html.contains(u"#content { overflow-x: auto; overflow-y: hidden; padding: 0.4em 0; }"_s));
        QVERIFY(html.contains(u"<link rel=\"stylesheet\" href=\"katex.min.css\">"_s));
        QVERIFY(html.contains(u"<script defer src=\"contrib/auto-render.min.js\"></script>"_s));
        QVERIFY(html.contains(u"throwOnError: false"_s));
        // Catches absolute and protocol-relative addresses alike, but also forbids a line comment
        // in the page's script.
        QVERIFY(!html.contains(u"//"_s));
        QVERIFY(formulaPageHtml(u"x"_s, Qt::black, 15.5).contains(u"font-size: 15.5px;"_s));
        // A "%1" in the formula is text, not a placeholder.
        QVERIFY(formulaPageHtml(u"%1%2"_s, Qt::black, 14).contains(u"\\(%1%2\\)"_s));
    }
};

QTEST_GUILESS_MAIN(TestFormulaPage)
#include "test_formula_page.moc"
