// Memory of the client process plus its web engine processes while formulas are
// shown: nothing shown, one formula, a question of a stem formula and four option
// formulas (five views), and ten such questions shown one after another, each
// replacing the previous. Resident (RSS) and proportional (PSS) memory, summed
// over the program and all its descendant processes.
//
// Goals: no web engine process before the first formula; the five-formula
// question at most 10 % above the one-formula view; no growth from one
// question to the next.

#include "bench_table.h"
#include "event_loop_wait.h"
#include "formula_view/formula_web_engine.h"
#include "formula_view/question_latex_view.h"
#include "process_status.h"
#include "wire/util/large_buffer_reuse.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kQuestions = 10;
constexpr int kOptions = 4;
// Time for the renderer's memory to settle after the last page has typeset:
// V8's memory reducer collects the pages' start-up garbage some 6 s after they
// load (at 3 s the renderer of a five-formula question still held 2.5 MB more).
constexpr auto kSettle = 10s;

// Whether the widget shows `expected` formula pages and each has typeset its formula.
bool allTypeset(QWidget *widget, qsizetype expected)
{
    const QList<QWebEngineView *> views = widget->findChildren<QWebEngineView *>();
    if (views.size() != expected)
        return false;
    auto typeset = std::make_shared<int>(0);
    auto answered = std::make_shared<int>(0);
    for (QWebEngineView *view : views) {
        view->page()->runJavaScript(u"document.querySelectorAll('.katex').length"_s,
                                    [typeset, answered](const QVariant &v) {
                                        ++*answered;
                                        *typeset += v.toInt() > 0 ? 1 : 0;
                                    });
    }
    waitUntil([&] { return *answered == views.size(); });
    return *typeset == views.size();
}

// Shows the content in the window in place of what it showed and waits until its formulas are typeset.
// Formula views make their web pages once shown, so the count is waited for too.
void show(QWidget &window, std::unique_ptr<QWidget> &current, std::unique_ptr<QWidget> next, qsizetype formulas)
{
    current = std::move(next);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.layout()->addWidget(current.get());
    if (!waitUntil([&] { return allTypeset(current.get(), formulas); }))
        std::fprintf(stderr, "formulas not typeset in time\n");
    runFor(kSettle);
}

std::unique_ptr<QWidget> question(int number)
{
    auto content = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(content.get());
    layout->addWidget(new QuestionLatexView(u"\\int_0^{%1} x^2\\,dx = \\frac{%1^3}{3}"_s.arg(number + 1), QString()));
    for (int option = 0; option < kOptions; ++option)
        layout->addWidget(
            new QuestionLatexView(u"\\sqrt{%1} + \\frac{%2}{%3}"_s.arg(number).arg(option).arg(number + 2), QString()));
    return content;
}

ProcessTreeMemory report(const char *phase)
{
    const ProcessTreeMemory memory = processTreeMemory(QCoreApplication::applicationPid());
    std::printf("%-34s %3d processes  RSS %7.1f MB  PSS %7.1f MB\n", phase, memory.processes, memory.rssMegabytes,
                memory.pssMegabytes);
    std::fflush(stdout);
    return memory;
}

void printWithinTenPercent(const char *measure, double fiveFormulas, double oneFormula)
{
    printTableRow(
        {std::string("formula views: question of five formulas, ") + measure + " of the program and its web processes",
         format(fiveFormulas, 1, "MB"), "one formula " + format(oneFormula, 1, "MB"), "within 10 %",
         fiveFormulas <= 1.1 * oneFormula});
}

} // namespace

int main(int argc, char *argv[])
{
    keepLargeBuffersForReuse(); // as the program does
    prepareFormulaWebEngine();
    QApplication application(argc, argv);
    QWidget window;
    window.resize(640, 480);
    new QVBoxLayout(&window);
    window.show();
    std::unique_ptr<QWidget> current;

    show(window, current, std::make_unique<QuestionLatexView>(QString(), u"没有公式的题干"_s), 0);
    report("no formula shown");

    show(window, current, std::make_unique<QuestionLatexView>(u"x^2 + y^2 = 1"_s, QString()), 1);
    const ProcessTreeMemory one = report("one formula");

    ProcessTreeMemory first;
    for (int number = 0; number < kQuestions; ++number) {
        show(window, current, question(number), 1 + kOptions);
        const ProcessTreeMemory shown = report(qPrintable(u"question %1 (five formulas)"_s.arg(number + 1)));
        if (number == 0)
            first = shown;
    }
    printWithinTenPercent("RSS", first.rssMegabytes, one.rssMegabytes);
    printWithinTenPercent("PSS", first.pssMegabytes, one.pssMegabytes);
    return 0;
}
