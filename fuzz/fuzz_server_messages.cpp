// Fuzz target for what the server reads from a member's room socket: the
// frame reader, then the strokes of a board page as the server prepares them
// (as a lecture page and as an answer page). A lecture page keeps only the
// writer's own records and joins the page that another author already wrote;
// an answer page keeps every record, or the page is refused. Whatever the
// server would store and send on must be read in full by every client and
// hold numbers in kept forms only (json::isKeptNumberText: a copy never
// passes on a number a reader could trip on), and a stored lecture page read
// back must write the same text; the records it copies from the frame as
// sent must be those it would write anew. Every way of finding the numbers
// of a text (json::detail::numberScans) must agree on the frame and its
// records. Anything else, a crash or a sanitizer report is a finding.

#include "boards/prepared_strokes.h"
#include "boards/stroke_authors.h"
#include "wire/json/json_numbers.h"
#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/ws_envelope.h"
#include "wire/strokes/drawing_content_codec.h"
#include "wire/strokes/stroke_record.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace {

const QString kWriter = QStringLiteral("writer");
const QByteArray kRoomKey = QByteArrayLiteral("fuzz-room-key");
// The page's records by another author, as the server stored them.
const QByteArray kStoredPage = QByteArrayLiteral(
    R"([{"type":"SimpleLine","minPointDistance":2.0,"useBezierCurve":true,"points":[{"dx":1.0,"dy":2.5}],)"
    R"("paint":{"blendMode":3,"color":4279900698,"filterQuality":3,"invertColors":false,"isAntiAlias":false,)"
    R"("strokeCap":1,"strokeJoin":1,"strokeWidth":3.0,"style":1},"author_client_id":"other"}])");

[[noreturn]] void report(const char *what, const QByteArray &text)
{
    std::fprintf(stderr, "%s:\n%s\n", what, text.constData());
    std::abort();
}

simdjson::dom::array arrayOf(json::DocumentParser &parser, const QByteArray &text)
{
    return parser.parse(text).get_array().value();
}

// Every way of finding a valid JSON text's numbers comes to the same.
void numberScansMustAgree(std::string_view text)
{
    static const std::vector<json::detail::NumberScan> scans = json::detail::numberScans();
    const bool kept = scans.front().hasOnlyKeptNumbers(text);
    for (const json::detail::NumberScan &scan : scans) {
        if (scan.hasOnlyKeptNumbers(text) != kept)
            report(scan.name, QByteArray(text.data(), qsizetype(text.size())));
    }
}

// What a client does with a page it receives; and the server sends no number
// a reader could trip on.
void clientMustRead(const QByteArray &page)
{
    if (!json::hasOnlyKeptNumbers(json::bytesView(page)))
        report("a page to send has a number outside the kept forms", page);
    static json::DocumentParser parser;
    try {
        const StrokeList records = StrokeList::fromJson(arrayOf(parser, page));
        for (const StrokeRecord &record : records) {
            if (!record.element())
                report(qPrintable(record.decodeError()), page);
        }
        (void)paintContentsFromJsonList(records);
    } catch (const std::exception &error) {
        report(error.what(), page);
    }
}

server::AuthoredRecords readStored(const QByteArray &page)
{
    static json::DocumentParser parser;
    server::AuthoredRecords records;
    for (const simdjson::dom::element entry : arrayOf(parser, page))
        records.append(entry.get_object().value());
    return records;
}

// The records in simdjson's own writing: the same for the same records, however their numbers were spelt.
std::string canonical(const QByteArray &records)
{
    static json::DocumentParser parser;
    return simdjson::minify(parser.parse(records));
}

// The stored page after the writer's records join the other author's.
void storeLecturePage(const server::AuthoredRecords &own, bool readsBackAsItIs)
{
    // Read once: the records keep copies of their text, not the parsed document.
    static const server::AuthoredRecords storedPage = readStored(kStoredPage);
    const server::AuthoredRecords merged = storedPage.withBucket(kWriter, own);
    const QByteArray stored = merged.write();
    clientMustRead(stored);
    if (readsBackAsItIs && readStored(stored).write() != stored)
        report("the stored page reads back as another text", stored);
    const server::AliasedPage aliased(merged, stored, kRoomKey);
    for (const QString &receiver : {kWriter, QStringLiteral("other"), QStringLiteral("reader")})
        clientMustRead(aliased.text(aliased.formFor(receiver)));
}

// The page's records as the server keeps them: written anew from the parsed
// payload, and copied from the frame as sent (numbers as the sender spelt
// them, so only the records, not the text, read back the same).
void takeLecturePage(simdjson::dom::object payload, std::span<const std::string_view> sentTexts)
{
    const server::LectureStrokes writtenAnew = server::LectureStrokes::prepare(payload, {}, kWriter);
    const server::LectureStrokes copied = server::LectureStrokes::prepare(payload, sentTexts, kWriter);
    if (copied.verdict != writtenAnew.verdict)
        report("copied from the frame, the records get another verdict", writtenAnew.own.write());
    if (writtenAnew.verdict != server::StrokesVerdict::written)
        return;
    if (canonical(copied.own.write()) != canonical(writtenAnew.own.write()))
        report("copied from the frame, the records differ", copied.own.write());
    storeLecturePage(writtenAnew.own, true);
    storeLecturePage(copied.own, false);
}

// The answer records as the clients' codec reads and writes them: the same
// for the same records, whatever order their members were sent in.
QByteArray rewritten(const QByteArray &records)
{
    static json::DocumentParser parser;
    return StrokeList::fromJson(arrayOf(parser, records)).toJson();
}

void takeAnswerPage(simdjson::dom::object payload, std::span<const std::string_view> sentTexts)
{
    const server::AnswerStrokes writtenAnew = server::AnswerStrokes::prepare(payload, {});
    const server::AnswerStrokes copied = server::AnswerStrokes::prepare(payload, sentTexts);
    if (copied.verdict != writtenAnew.verdict)
        report("copied from the frame, the answer records get another verdict", writtenAnew.json);
    if (writtenAnew.verdict != server::StrokesVerdict::written)
        return;
    if (rewritten(copied.json) != writtenAnew.json)
        report("copied from the frame, the answer records differ", copied.json);
    clientMustRead(writtenAnew.json);
    clientMustRead(copied.json);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static WsFrameReader reader;
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const WsEnvelope envelope = reader.read(text);
        (void)json::ObjectReader(envelope.payloadObject()).integer("page_index", 0);
        const simdjson::padded_string sentFrame(text.constData(), std::size_t(text.size()));
        static server::SentStrokeTexts sentTexts;
        const std::vector<std::string_view> texts = sentTexts.find(
            std::string_view(sentFrame.data(), sentFrame.size()));
        numberScansMustAgree(std::string_view(sentFrame.data(), sentFrame.size()));
        for (const std::string_view record : texts)
            numberScansMustAgree(record);
        takeLecturePage(envelope.payloadObject(), texts);
        takeAnswerPage(envelope.payloadObject(), texts);
    } catch (const json::FormatError &) {
        // The server drops a message of the wrong form.
    }
    return 0;
}
