// The formula typesetter (MathJax in Qt's JavaScript engine, on its own thread):
//
//  * cold start: a fresh process from main to its first formula typeset and
//    delivered (application object, typesetter, MathJax loaded, one formula),
//    the median of five processes;
//  * warm: 200 formulas of different sources typeset one after another in a
//    typesetter that has typeset one, each from the request to its delivery:
//    median and 99th percentile;
//  * a list of question stems (as the bank's search results), each with two
//    inline formulas, shown in a scroll area: the longest the UI thread's
//    event loop stalls until every formula is in, with MathJax still to load
//    and again with its results cached;
//  * memory of a fresh process showing a question page: idle with a stem of
//    plain prose, then a question of five formulas (a stem with one inline
//    formula and four option formulas), then after a hundred more such
//    questions shown one after another; resident (RSS) and proportional (PSS)
//    memory.
//
// The orchestrator starts this program again in the role that
// SORVALY_BENCH_ROLE names ("cold" or "memory"). Run by scripts/bench.sh
// (Release build, offscreen platform).

#include "bench_table.h"
#include "event_loop_wait.h"
#include "process_status.h"

#include "formula/formula_typesetter.h"
#include "formula/typeset_formula.h"
#include "formula_view/formula_text_view.h"
#include "formula_view/question_latex_view.h"
#include "wire/util/large_buffer_reuse.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr const char *kRoleVariable = "SORVALY_BENCH_ROLE";
constexpr int kColdRuns = 5;
constexpr int kWarmFormulas = 200;
constexpr int kOptions = 4;
constexpr int kMoreQuestions = 100;
constexpr int kListStems = 30; // two formulas each: the list fits the typesetter's cache
constexpr double kStallGoalMs = 50;
constexpr double kColdGoalMs = 300;
constexpr double kWarmGoalMs = 20;
constexpr double kQuestionGoalMegabytes = 15;
// Time for the engine's and the allocator's memory to settle before a reading.
constexpr auto kSettle = 2s;

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Typesets the request and waits for its delivery; false when it failed or timed out.
bool typesetAndWait(FormulaTypesetter &typesetter, const FormulaRequest &request)
{
    bool delivered = false;
    bool typeset = false;
    QObject receiver;
    typesetter.typeset(request, &receiver, [&](const FormulaTypesetter::Result &formula) {
        delivered = true;
        typeset = formula != nullptr;
    });
    return waitUntil([&] { return delivered; }) && typeset;
}

// The child process of a cold start: prints the milliseconds from main to the first formula.
int coldStart(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    keepLargeBuffersForReuse(); // as the program does
    QApplication application(argc, argv);
    FormulaTypesetter typesetter;
    if (!typesetAndWait(typesetter, FormulaRequest{u"x^2+y^2=1"_s}))
        return 1;
    std::printf("%.1f\n", double(sinceMain.nsecsElapsed()) / 1e6);
    return 0;
}

std::unique_ptr<QWidget> question(int number)
{
    auto page = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(page.get());
    layout->addWidget(
        new FormulaTextView(u"已知 $\\int_0^{%1} x^2\\,dx = \\frac{%1^3}{3}$，下列哪一项正确？"_s.arg(number + 1)));
    for (int option = 0; option < kOptions; ++option) {
        const QString tex = u"\\sqrt{%1} + \\frac{%2}{%3}"_s.arg(number).arg(option).arg(number + 2);
        layout->addWidget(new QuestionLatexView(tex, QString()));
    }
    return page;
}

// How many formulas the page shows typeset.
qsizetype typesetCount(QWidget *page)
{
    qsizetype count = 0;
    for (const QuestionLatexView *view : page->findChildren<QuestionLatexView *>())
        count += view->formula() ? 1 : 0;
    for (const FormulaTextView *view : page->findChildren<FormulaTextView *>())
        count += view->formulaBoxes().size();
    return count;
}

// Shows the page in the window in place of the one before and waits for its
// formulas to be typeset.
void show(QWidget &window, std::unique_ptr<QWidget> &current, std::unique_ptr<QWidget> next, qsizetype formulas)
{
    current = std::move(next);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.layout()->addWidget(current.get());
    if (!waitUntil([&] { return typesetCount(current.get()) == formulas; }))
        std::fprintf(stderr, "formulas not typeset in time\n");
}

// Lets memory settle and reads it.
ProcessTreeMemory report(const char *phase)
{
    runFor(kSettle);
    const ProcessTreeMemory memory = processTreeMemory(QCoreApplication::applicationPid());
    std::printf("%-40s RSS %6.1f MB  PSS %6.1f MB\n", phase, memory.rssMegabytes, memory.pssMegabytes);
    std::fflush(stdout);
    return memory;
}

// The child process of the memory readings: prints its own table rows.
int memory(int argc, char *argv[])
{
    keepLargeBuffersForReuse(); // as the program does
    QApplication application(argc, argv);
    QWidget window;
    window.resize(640, 480);
    new QVBoxLayout(&window);
    window.show();
    std::unique_ptr<QWidget> current;

    show(window, current, std::make_unique<FormulaTextView>(u"没有公式的题干：下列哪一项正确？"_s), 0);
    const ProcessTreeMemory idle = report("page idle, no formula");
    show(window, current, question(0), 1 + kOptions);
    const ProcessTreeMemory first = report("question of five formulas");
    for (int number = 1; number <= kMoreQuestions; ++number)
        show(window, current, question(number), 1 + kOptions);
    const ProcessTreeMemory later = report("after a hundred more questions");

    for (const auto &[measure, idleMegabytes, questionMegabytes] :
         {std::tuple{"RSS", idle.rssMegabytes, first.rssMegabytes}, {"PSS", idle.pssMegabytes, first.pssMegabytes}}) {
        printTableRow({std::string("formulas: page with a five-formula question, ") + measure,
                       format(questionMegabytes, 1, "MB"), "page idle " + format(idleMegabytes, 1, "MB"),
                       "within " + format(kQuestionGoalMegabytes, 0, "MB") + " of idle",
                       questionMegabytes - idleMegabytes <= kQuestionGoalMegabytes});
    }
    printTableRow({"formulas: page after a hundred more five-formula questions, RSS",
                   format(later.rssMegabytes, 1, "MB"), "first question " + format(first.rssMegabytes, 1, "MB"), "",
                   std::nullopt});
    return 0;
}

int coldStartRows()
{
    std::vector<double> runs;
    for (int run = 0; run < kColdRuns; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kRoleVariable), u"cold"_s);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "cold start run failed\n");
            return 1;
        }
        runs.push_back(child.readAllStandardOutput().trimmed().toDouble());
        std::printf("cold start %d: %.1f ms\n", run + 1, runs.back());
    }
    const double median = percentile(runs, 0.5);
    printTableRow({"formulas: cold start, main to the first formula typeset (median of 5)", format(median, 0, "ms"),
                   "fastest " + format(percentile(runs, 0), 0, "ms"), "under " + format(kColdGoalMs, 0, "ms"),
                   median < kColdGoalMs});
    return 0;
}

int warmRows()
{
    FormulaTypesetter typesetter;
    if (!typesetAndWait(typesetter, FormulaRequest{u"x"_s}))
        return 1;
    const QStringList shapes = {u"\\frac{%1}{%2}+\\sqrt{x_%1}"_s,
                                u"\\int_0^{%1} x^{%2}\\,dx"_s,
                                u"\\left|\\frac{a_%1}{b_%2}\\right|"_s,
                                u"\\sum_{i=%1}^{%2} i^2"_s,
                                u"\\begin{pmatrix}%1&%2\\\\%2&%1\\end{pmatrix}"_s,
                                u"\\text{面积}=%1\\pi r^%2"_s};
    std::vector<double> times;
    for (int number = 0; number < kWarmFormulas; ++number) {
        const QString tex = shapes[number % shapes.size()].arg(number).arg(number + 1);
        QElapsedTimer timer;
        timer.start();
        if (!typesetAndWait(typesetter, FormulaRequest{tex}))
            return 1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double median = percentile(times, 0.5);
    const double p99 = percentile(times, 0.99);
    printTableRow({"formulas: one formula typeset warm, request to delivery (median)", format(median, 1, "ms"),
                   "p99 " + format(p99, 1, "ms"), "under " + format(kWarmGoalMs, 0, "ms"), median < kWarmGoalMs});
    printTableRow({"formulas: one formula typeset warm, request to delivery (p99)", format(p99, 1, "ms"),
                   "median " + format(median, 1, "ms"), "under " + format(kWarmGoalMs, 0, "ms"), p99 < kWarmGoalMs});
    return 0;
}

// Shows a list of stems and runs the event loop until all their formulas
// are typeset; returns the longest gap between turns of the loop, in ms.
double longestStallShowingList(QWidget &window)
{
    auto *scroll = new QScrollArea(&window);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    for (int number = 0; number < kListStems; ++number)
        layout->addWidget(new FormulaTextView(
            u"第 %1 题：已知 $x^2 + %1x = 0$，求 $\\frac{x}{%1}$ 的值，下列哪一项正确？"_s.arg(number + 1)));
    scroll->setWidget(column);
    scroll->setWidgetResizable(true);
    window.layout()->addWidget(scroll);

    QElapsedTimer sinceTurn;
    double longest = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });
    sinceTurn.start();
    turns.start();
    if (!waitUntil([&] { return typesetCount(column) == 2 * kListStems; }))
        std::fprintf(stderr, "list not typeset in time\n");
    turns.stop();
    delete scroll;
    return longest;
}

int listRows()
{
    QWidget window;
    window.resize(640, 480);
    new QVBoxLayout(&window);
    window.show();
    const double cold = longestStallShowingList(window);
    const double warm = longestStallShowingList(window);
    printTableRow(
        {"formulas: list of " + std::to_string(kListStems) + " stems shown, longest UI stall (MathJax loading)",
         format(cold, 1, "ms"), "cached " + format(warm, 1, "ms"), "under " + format(kStallGoalMs, 0, "ms"),
         cold < kStallGoalMs});
    printTableRow({"formulas: list of " + std::to_string(kListStems) + " stems shown, longest UI stall (cached)",
                   format(warm, 1, "ms"), "MathJax loading " + format(cold, 1, "ms"),
                   "under " + format(kStallGoalMs, 0, "ms"), warm < kStallGoalMs});
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray role = qgetenv(kRoleVariable);
    if (role == "cold")
        return coldStart(argc, argv);
    if (role == "memory")
        return memory(argc, argv);

    QApplication application(argc, argv);
    if (coldStartRows() != 0 || warmRows() != 0 || listRows() != 0)
        return 1;
    std::fflush(stdout);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRoleVariable), u"memory"_s);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        std::fprintf(stderr, "memory run failed\n");
        return 1;
    }
    return 0;
}
