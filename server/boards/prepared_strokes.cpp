#include "boards/prepared_strokes.h"

#include "wire/json/json_read.h"
#include "wire/strokes/stroke_record.h"

#include <span>
#include <utility>
#include <vector>

namespace server {
namespace {

// The payload's "strokes": none when absent or null; throws json::FormatError for another kind.
std::optional<simdjson::dom::array> strokesOf(simdjson::dom::object payload)
{
    return json::ObjectReader(payload).optionalArray("strokes");
}

// The JSON text of each entry of the frame's payload "strokes", in order, as
// sent; nullopt unless the frame has one "payload" with one "strokes" array
// (keys compared unescaped), which is then the array the parsed payload holds.
std::optional<std::vector<std::string_view>> strokeTextsOf(std::string_view sentFrame)
{
    namespace od = simdjson::ondemand;
    od::parser parser;
    od::document frame;
    od::object top;
    if (parser.iterate(sentFrame.data(), sentFrame.size(), sentFrame.size() + simdjson::SIMDJSON_PADDING).get(frame)
        || frame.get_object().get(top)) {
        return std::nullopt;
    }
    std::optional<std::vector<std::string_view>> texts;
    bool payloadSeen = false;
    for (auto topField : top) {
        od::field field;
        std::string_view key;
        if (std::move(topField).get(field) || field.unescaped_key().get(key))
            return std::nullopt;
        if (key != "payload")
            continue; // its value is skipped
        od::object payload;
        if (std::exchange(payloadSeen, true) || field.value().get_object().get(payload))
            return std::nullopt;
        for (auto payloadField : payload) {
            od::field member;
            if (std::move(payloadField).get(member) || member.unescaped_key().get(key))
                return std::nullopt;
            if (key != "strokes")
                continue;
            od::array strokes;
            if (texts || member.value().get_array().get(strokes))
                return std::nullopt;
            texts.emplace();
            for (auto entry : strokes) {
                od::object record;
                std::string_view text;
                if (entry.get_object().get(record) || record.raw_json().get(text))
                    return std::nullopt;
                texts->push_back(text);
            }
        }
    }
    return texts;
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

LectureStrokes LectureStrokes::prepare(simdjson::dom::object payload, std::string_view sentFrame,
                                       const QString &writerClientId)
{
    try {
        const std::optional<simdjson::dom::array> array = strokesOf(payload);
        if (!array)
            return LectureStrokes();
        // Copied from the frame as sent, a page's records cost a quarter of writing them anew.
        const std::optional<std::vector<std::string_view>> texts = sentFrame.empty() ? std::nullopt
                                                                                     : strokeTextsOf(sentFrame);
        // The kept records are decoded only to check that every client can.
        std::optional<AuthoredRecords> own = writerRecords(*array, writerClientId, isDecodableStroke,
                                                           texts ? std::span(*texts) : std::span<std::string_view>());
        if (!own)
            return LectureStrokes{StrokesVerdict::undecodable, {}};
        return LectureStrokes{StrokesVerdict::written, std::move(*own)};
    } catch (const json::FormatError &) {
        return LectureStrokes{StrokesVerdict::wrongKind, {}};
    }
}

} // namespace server
