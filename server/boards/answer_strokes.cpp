/*
 * Checks a student's answer page in stages, from message type through JSON kind to single records,
 * and stops at the first stage that fails with the verdict for it.
 */
#include "boards/answer_strokes.h"

#include "wire/json/json_read.h"
#include "wire/records/wire_types.h"
#include "wire/records/ws_envelope.h"
#include "wire/strokes/stroke_record.h"

namespace server {

std::optional<AnswerStrokes> AnswerStrokes::prepare(const WsEnvelope &envelope)
{
    if (envelope.type() != wire_types::studentWbSnapshot)
        return std::nullopt;
    std::optional<simdjson::dom::array> array;
    try {
        array = json::ObjectReader(envelope.payloadObject()).optionalArray("strokes");
    } catch (const json::FormatError &) {
        return AnswerStrokes{Verdict::wrongKind, {}};
    }
    StrokeList records;
    if (array) {
        try {
            records = StrokeList::fromJson(*array);
        } catch (const json::FormatError &) {
            return AnswerStrokes{Verdict::undecodable, {}};
        }
    }
    // A record can be read from JSON and still hold no element. One such record refuses the whole
    // page, so no page is written with strokes left out.
    for (const StrokeRecord &record : records) {
        if (!record.element())
            return AnswerStrokes{Verdict::undecodable, {}};
    }
    return AnswerStrokes{Verdict::written, records.toJson()};
}

} // namespace server
