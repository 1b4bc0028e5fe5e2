#include "boards/prepared_strokes.h"

#include "wire/json/json_read.h"
#include "wire/records/wire_types.h"
#include "wire/records/ws_envelope.h"
#include "wire/strokes/stroke_record.h"

namespace server {
namespace {

// The payload's "strokes": none when absent or null; throws json::FormatError for another kind.
std::optional<simdjson::dom::array> strokesOf(const WsEnvelope &envelope)
{
    return json::ObjectReader(envelope.payloadObject()).optionalArray("strokes");
}

// Whether every client's codec decodes the record.
bool isDecodableStroke(simdjson::dom::object record)
{
    return StrokeRecord::fromJson(record).element() != nullptr;
}

} // namespace

std::optional<AnswerStrokes> AnswerStrokes::prepare(const WsEnvelope &envelope)
{
    if (envelope.type() != wire_types::studentWbSnapshot)
        return std::nullopt;
    std::optional<simdjson::dom::array> array;
    try {
        array = strokesOf(envelope);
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

std::optional<LectureStrokes> LectureStrokes::prepare(const WsEnvelope &envelope, const QString &writerClientId)
{
    if (envelope.type() != wire_types::wbSnapshot)
        return std::nullopt;
    try {
        const std::optional<simdjson::dom::array> array = strokesOf(envelope);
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
