// Fuzz target for the stroke codec: the input is a page of stroke records.
// Every record whose element decodes is written as a record again and read
// back: the element must come back unchanged, and the page must decode into
// canvas elements or be refused with a format error. Grouping the page by
// author and merging the buckets keeps every record, and merging a merged
// page changes nothing.

#include "wire/json/json_read.h"
#include "wire/strokes/drawing_content_codec.h"
#include "wire/strokes/stroke_merge.h"
#include "wire/strokes/stroke_record.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void report(const char *what, const QByteArray &before, const QByteArray &after)
{
    std::fprintf(stderr, "%s:\n%s\n%s\n", what, before.constData(), after.constData());
    std::abort();
}

void checkElementRoundTrip(const PaintContent &element)
{
    static json::DocumentParser parser;
    const QByteArray written = paintContentToJson(element);
    QByteArray rewritten;
    try {
        rewritten = paintContentToJson(paintContentFromJson(parser.parseObject(written)));
    } catch (const json::FormatError &error) {
        report(error.what(), written, QByteArray());
    }
    if (written != rewritten)
        report("the element changed on its way back", written, rewritten);
}

void checkMerge(const StrokeList &page)
{
    const StrokeList merged = mergeAuthorStrokeBuckets(groupStrokesByAuthor(page));
    if (merged.size() != page.size())
        report("merging lost or added records", page.toJson(), merged.toJson());
    const StrokeList mergedAgain = mergeAuthorStrokeBuckets(groupStrokesByAuthor(merged));
    if (mergedAgain.toJson() != merged.toJson())
        report("merging a merged page changed it", merged.toJson(), mergedAgain.toJson());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static json::DocumentParser parser;
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    StrokeList page;
    try {
        const simdjson::dom::element root = parser.parse(text);
        if (!root.is_array())
            return 0;
        page = StrokeList::fromJson(root.get_array().value_unsafe());
    } catch (const json::FormatError &) {
        return 0;
    }
    checkMerge(page);
    for (const StrokeRecord &record : page) {
        if (record.element())
            checkElementRoundTrip(*record.element());
    }
    try {
        (void)paintContentsFromJsonList(page);
    } catch (const json::FormatError &) {
        // A page with an undecodable record is refused as a whole.
    }
    return 0;
}
