// Whiteboard hot paths on a page of 2,000 pen strokes of 100 points each:
//
//  * JSON text to canvas elements (parse, typed decode, element list) against
//    simdjson's bare parse of the same text with a reused parser;
//  * the frame pipeline: the page as a "wb_snapshot" frame's text, as Qt's
//    WebSocket hands it over, to the session's canvas, against simdjson's
//    bare parse of the frame, the two measured in turns;
//  * the paint of one pointer move while drawing over that page (cached
//    committed layer, live stroke on top, dirty area only) against a full
//    redraw of the page.
//
// Run through scripts/bench.sh (Release build, offscreen platform). Each
// benchmark runs five times, the frame pipeline for three seconds of turns;
// after the runs a summary compares the medians of the pairs with their goals.

#include "bench_table.h"
#include "board_view/drawing_canvas_view.h"
#include "canvas/drawing_controller.h"
#include "canvas/view_transform.h"
#include "random_pen_strokes.h"
#include "wire/json/json_read.h"
#include "wire/records/room_records.h"
#include "wire/records/ws_envelope.h"
#include "wire/strokes/drawing_content_codec.h"
#include "wire/strokes/stroke_record.h"
#include "wire/util/large_buffer_reuse.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kStrokes = 2000;
constexpr int kPointsPerStroke = 100;
const QSize kBoardSize(1920, 1080);
const QSize kViewSize(1280, 800);

const std::vector<PaintContentPtr> &page()
{
    static const std::vector<PaintContentPtr> elements = randomPenStrokes(kStrokes, kPointsPerStroke, kBoardSize,
                                                                          20241215);
    return elements;
}

const QByteArray &pageJson()
{
    static const QByteArray text = [] {
        std::vector<StrokeRecord> records;
        for (const PaintContentPtr &element : page())
            records.push_back(StrokeRecord::fromElement(element));
        return StrokeList(std::move(records)).toJson();
    }();
    return text;
}

// simdjson's bare parse of the text with a reused parser: the reference.
void bareParse(benchmark::State &state, const QByteArray &text)
{
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto result = parser.parse(text.constData(), std::size_t(text.size()));
        if (result.error() != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_PageBareParse(benchmark::State &state)
{
    bareParse(state, pageJson());
}
BENCHMARK(BM_PageBareParse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PageToCanvasElements(benchmark::State &state)
{
    const QByteArray &text = pageJson();
    json::DocumentParser parser;
    std::size_t count = 0;
    for (auto _ : state) {
        const simdjson::dom::element root = parser.parse(text);
        const StrokeList records = StrokeList::fromJson(root.get_array().value());
        const std::vector<PaintContentPtr> elements = paintContentsFromJsonList(records);
        count = elements.size();
        benchmark::DoNotOptimize(elements.data());
    }
    if (count != std::size_t(kStrokes))
        state.SkipWithError("wrong element count");
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_PageToCanvasElements)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The page as the room socket delivers it: a "wb_snapshot" frame, as the text
// Qt's WebSocket hands over.
const QString &snapshotFrame()
{
    static const QString frame = QString::fromUtf8(R"({"type":"wb_snapshot","payload":{"page_index":0,"revision":1,)"
                                                   R"("strokes":)"
                                                   + pageJson() + R"(},"ts":1})");
    return frame;
}

double millisSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::ranges::nth_element(values, values.begin() + std::ptrdiff_t(values.size() / 2));
    return values[values.size() / 2];
}

// The frame pipeline of a lecture page, against simdjson's bare parse of the
// frame's UTF-8 text, the two measured in turns so that both see the same
// machine (on a shared virtual machine its speed drifts by a factor of two
// between runs). The pipeline: the frame's text read into an envelope, the
// page snapshot decoded from it, and its elements put on the session's
// canvas, as the room connection, the board's port and the session do one
// after another.
void BM_FramePipelineInTurns(benchmark::State &state)
{
    const QString &frame = snapshotFrame();
    const QByteArray utf8 = frame.toUtf8();
    simdjson::dom::parser bareParser;
    WsFrameReader reader;
    DrawingController canvas;
    std::vector<double> bare;
    std::vector<double> pipeline;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto parsed = bareParser.parse(utf8.constData(), std::size_t(utf8.size()));
        benchmark::DoNotOptimize(parsed);
        bare.push_back(millisSince(start));

        start = std::chrono::steady_clock::now();
        const WsEnvelope envelope = reader.read(frame);
        const WhiteboardPageSnapshot page = WhiteboardPageSnapshot::fromJson(envelope.payloadObject());
        canvas.replaceAll(paintContentsFromJsonList(page.strokes));
        pipeline.push_back(millisSince(start));
        if (parsed.error() != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
    }
    if (canvas.visibleElements().size() != std::size_t(kStrokes))
        state.SkipWithError("wrong element count");
    state.counters["bare_parse_ms"] = median(bare);
    state.counters["pipeline_ms"] = median(pipeline);
}
BENCHMARK(BM_FramePipelineInTurns)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Counts the paint events a widget receives, to show that a measured move
// really painted.
class PaintCounter : public QObject
{
public:
    std::int64_t paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A shown canvas view holding the page, its committed layer already rendered.
struct CanvasOnScreen
{
    DrawingController controller;
    ViewTransform transform;
    DrawingCanvasView view{&controller, &transform};
    PaintCounter counter;

    CanvasOnScreen()
    {
        view.installEventFilter(&counter);
        controller.addElements(page());
        view.resize(kViewSize);
        view.show();
        QApplication::processEvents();
        view.repaint();
    }
};

// One pointer move while drawing: the controller takes the point, the view
// repaints the area it changed. The live stroke restarts every 100 points,
// like a new pen stroke, so it stays the size of a real one.
void BM_PointerMovePaint(benchmark::State &state)
{
    CanvasOnScreen canvas;
    const QPointF centre(kViewSize.width() / 2.0, kViewSize.height() / 2.0);
    int step = 0;
    for (auto _ : state) {
        if (step % kPointsPerStroke == 0) {
            state.PauseTiming();
            canvas.controller.cancelStroke();
            canvas.controller.beginStroke(centre);
            QApplication::processEvents();
            state.ResumeTiming();
        }
        ++step;
        const double angle = step * 0.05;
        const QPointF point = centre
            + QPointF(std::cos(angle), std::sin(angle)) * (100.0 + step % kPointsPerStroke * 2.0);
        canvas.controller.extendStroke(point);
        QApplication::processEvents(); // delivers the view's update: the dirty-area paint
    }
    state.counters["paints_per_move"] = benchmark::Counter(double(canvas.counter.paints),
                                                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PointerMovePaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every committed stroke rendered again and the whole view painted, as for a
// pan (the transform changes by one pixel each time).
void BM_FullRedraw(benchmark::State &state)
{
    CanvasOnScreen canvas;
    double direction = 1;
    for (auto _ : state) {
        canvas.transform.panBy({direction, 0});
        direction = -direction;
        canvas.view.repaint();
    }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Prints as usual and keeps each benchmark's median time per iteration (ms)
// over its repetitions, and the counters of single runs, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_millis[run.run_name.function_name] = run.GetAdjustedRealTime();
            for (const auto &[name, counter] : run.counters)
                m_millis[name] = counter.value;
        }
    }

    void printSummary() const
    {
        std::printf("\nPage: %d strokes x %d points, %.1f MB of JSON\n", kStrokes, kPointsPerStroke,
                    pageJson().size() / 1e6);
        const double bare = value("BM_PageBareParse");
        const double decode = value("BM_PageToCanvasElements");
        if (bare > 0 && decode > 0)
            std::printf("JSON to canvas elements: %.2f ms, bare parse %.2f ms: %.2fx (goal: within 2x)\n", decode, bare,
                        decode / bare);
        const double frameBare = value("bare_parse_ms");
        const double frame = value("pipeline_ms");
        if (frameBare > 0 && frame > 0) {
            printTableRow({"frame pipeline: wb_snapshot of 2,000 x 100 to the session's canvas",
                           format(frame, 1, "ms") + " = " + times(frame / frameBare),
                           "simdjson parse " + format(frameBare, 1, "ms"), "within 1.3x", frame <= 1.3 * frameBare});
        }
        const double move = value("BM_PointerMovePaint");
        const double full = value("BM_FullRedraw");
        if (move > 0 && full > 0) {
            printTableRow({"stroke canvas: paint of one pointer move at 2,000 strokes", format(move, 3, "ms"),
                           "full redraw " + format(full, 1, "ms"), "under 2 ms", move < 2.0});
        }
    }

private:
    double value(const std::string &name) const
    {
        const auto found = m_millis.find(name);
        return found == m_millis.end() ? 0.0 : found->second;
    }

    std::map<std::string, double> m_millis;
};

} // namespace

int main(int argc, char **argv)
{
    keepLargeBuffersForReuse(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
