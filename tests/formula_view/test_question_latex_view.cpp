#include "formula_view/formula_web_engine.h"
#include "formula_view/question_latex_view.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the script in the page and waits for its result.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, 30000))
        return {};
    return **result;
}

// A window the width of a question panel holding one view.
std::unique_ptr<QWidget> windowWith(QuestionLatexView *view)
{
    auto window = std::make_unique<QWidget>();
    window->resize(480, 200);
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(view);
    layout->addStretch();
    window->show();
    return window;
}

} // namespace

class TestQuestionLatexView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without a formula there is no web view: the trimmed fallback in the given
    // style, or nothing at all.
    void fallback()
    {
        QuestionLatexView empty(u"   "_s, u" \n "_s);
        QCOMPARE(empty.findChild<QLabel *>(), nullptr);
        QCOMPARE(empty.maximumSize(), QSize(0, 0));

        const QuestionTextStyle style{18.0, QColor(0xC2, 0x41, 0x0C)};
        QuestionLatexView text(QString(), u"  <b>已知</b> x²  "_s, style);
        auto *label = text.findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->text(), u"<b>已知</b> x²"_s);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->font().pixelSize(), 18);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xC2, 0x41, 0x0C));
        QVERIFY(label->alignment() & Qt::AlignLeading);

        QCOMPARE(empty.findChild<QWebEngineView *>(), nullptr);
        QCOMPARE(text.findChild<QWebEngineView *>(), nullptr);
    }

    // KaTeX typesets the formula from the packaged files: its markup, its fonts,
    // no error, the style's colour; the view has the fixed height of 2.8 font
    // sizes, and the formula fits it without a scroll bar.
    void typesetsFormula()
    {
        auto *view = new QuestionLatexView(u"  \\frac{a}{b} + \\sqrt{x} < 1  "_s, u"fallback"_s,
                                           QuestionTextStyle{20.0, QColor(0x15, 0x80, 0x3D)});
        const auto window = windowWith(view);
        auto *web = view->findChild<QWebEngineView *>();
        QVERIFY(web);
        QTRY_COMPARE(web->height(), 56); // laid out once the view made its page
        QCOMPARE(web->width(), window->contentsRect().width() - 2 * window->layout()->contentsMargins().left());
        QCOMPARE(view->findChild<QLabel *>(), nullptr);
        QVERIFY(web->page()->profile()->isOffTheRecord());

        QTRY_VERIFY_WITH_TIMEOUT(evaluate(web->page(), u"document.querySelectorAll('.katex').length"_s).toInt() == 1,
                                 30000);
        QCOMPARE(evaluate(web->page(), u"document.querySelectorAll('.katex-error').length"_s).toInt(), 0);
        QCOMPARE(evaluate(web->page(), u"document.querySelector('.katex-mathml annotation').textContent"_s).toString(),
                 u"\\frac{a}{b} + \\sqrt{x} < 1"_s);
        QCOMPARE(evaluate(web->page(), u"getComputedStyle(document.body).color"_s).toString(), u"rgb(21, 128, 61)"_s);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(web->page(),
                                          u"[...document.fonts].some(f => f.family.includes('KaTeX_Main')"
                                          " && f.status == 'loaded')"_s)
                                     .toBool(),
                                 30000);
        const QString overflow = u"(() => { const c = document.getElementById('content');"
                                 " return c.scrollHeight > c.clientHeight"
                                 " || document.documentElement.scrollHeight > window.innerHeight; })()"_s;
        QCOMPARE(evaluate(web->page(), overflow).toBool(), false);

        // A view not shown yet has its height and no web page: the engine waits for a formula on screen.
        QuestionLatexView hidden(u"x"_s, QString());
        QCOMPARE(hidden.maximumHeight(), 39);
        QCOMPARE(hidden.findChild<QWebEngineView *>(), nullptr);
    }

    // Formula pages reach nothing outside the packaged files: a page loaded in
    // their profile and a request made by a formula page's script are both
    // blocked before any connection is made.
    void blocksTheNetwork()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString probe = u"http://127.0.0.1:%1/probe.png"_s.arg(server.serverPort());

        QWebEnginePage page(formulaWebProfile());
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(probe));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(finished.first().first().toBool(), false);

        auto *view = new QuestionLatexView(u"x^2"_s, QString());
        const auto window = windowWith(view);
        QWebEnginePage *formulaPage = view->findChild<QWebEngineView *>()->page();
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(formulaPage, u"document.querySelectorAll('.katex').length"_s).toInt() == 1,
                                 30000);
        evaluate(formulaPage,
                 u"window.probe = 'waiting'; const image = new Image();"
                 " image.onload = () => { window.probe = 'loaded'; };"
                 " image.onerror = () => { window.probe = 'failed'; };"
                 " image.src = '%1'; fetch('%1').catch(() => { window.fetchProbe = 'failed'; });"_s.arg(probe));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(formulaPage, u"window.probe"_s).toString(), u"failed"_s, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(formulaPage, u"window.fetchProbe"_s).toString(), u"failed"_s, 30000);

        QCoreApplication::processEvents();
        QVERIFY(!server.hasPendingConnections());
    }
};

int main(int argc, char *argv[])
{
    prepareFormulaWebEngine();
    QApplication application(argc, argv);
    TestQuestionLatexView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_question_latex_view.moc"
