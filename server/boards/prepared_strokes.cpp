#include "boards/prepared_strokes.h"

#include "wire/json/json_read.h"
#include "wire/strokes/stroke_record.h"

namespace server {
namespace {

// The payload's "strokes": none when absent or null; throws json::FormatError for another kind.
std::optional<simdjson::dom::array> strokesOf(simdjson::dom::object payload)
{
    return json::ObjectReader(payload).optionalArray("strokes");
}

// Whether every client's codec decodes the record.
bool isDecodableStroke(simdjson::dom::object record)
{
    return StrokeRecord::fromJson(record).element() != nullptr;
}

} // namespace

AnswerStrokes AnswerStrokes::prepare(simdjson::dom::object payload)
{
    std::optional<simdjson::dom::array> array;
    try {
        array = strokesOf(payload);
    } catch (const json::FormatError &) {
        return AnswerStrokes{StrokesVerdict::wrongKind, {}};
    }
    StrokeList records;
    if (array) {
        try {
            records = StrokeList::fromJson(*array);
        } catch (const json::FormatError &) {
            return AnswerStrokes{StrokesVerdict::undecodable, {}};
        }
    }
    for (const StrokeRecord &record : records) {
        if (!record.element())
            return AnswerStrokes{StrokesVerdict::undecodable, {}};
    }
    return AnswerStrokes{StrokesVerdict::written, records.toJson()};
}

LectureStrokes LectureStrokes::prepare(simdjson::dom::object payload, const QString &writerClientId)
{
    try {
        const std::optional<simdjson::dom::array> array = strokesOf(payload);
        if (!array)
            return LectureStrokes();
        // The kept records are decoded only to check that every client can.
        std::optional<AuthoredRecords> own = writerRecords(*array, writerClientId, isDecodableStroke);
        if (!own)
            return LectureStrokes{StrokesVerdict::undecodable, {}};
        return LectureStrokes{StrokesVerdict::written, std::move(*own)};
    } catch (const json::FormatError &) {
        return LectureStrokes{StrokesVerdict::wrongKind, {}};
    }
}

} // namespace server
