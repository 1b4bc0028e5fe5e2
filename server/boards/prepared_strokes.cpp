/*
 * Turns the strokes of a received page message into what the board service stores, with a verdict
 * for the cases that give nothing to store. SentStrokeTexts finds each record's text in the raw
 * frame, and the two prepare functions pair those texts by position with the records of the parsed
 * payload. The texts only save work: when their number does not match, an answer page is written
 * from the parsed records instead.
 */
#include "boards/prepared_strokes.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/room_keys.h"
#include "wire/strokes/stroke_record.h"

#include <numeric>
#include <utility>

namespace server {
namespace {

// The payload's strokes: none when absent or null; throws json::FormatError for another kind.
std::optional<simdjson::dom::array> strokesOf(simdjson::dom::object payload)
{
    return json::ObjectReader(payload).optionalArray(room_key::strokes);
}

// Whether every client's codec decodes the record.
bool isDecodableStroke(simdjson::dom::object record)
{
    return StrokeRecord::fromJson(record).element() != nullptr;
}

// The page's records copied from their texts as sent, once each is known to
// decode; a record whose text the minifier refuses (one of its numbers is not
// in a form a copy keeps) is written anew, as the codec writes it.
AnswerStrokes copiedAnswer(simdjson::dom::array array, std::span<const std::string_view> sentTexts)
{
    QByteArray json;
    // Counts 2 for the brackets and one comma per record: texts of 10 and 20 bytes reserve 34, one
    // more than the 33 needed. Minifying only shortens, so the buffer grows only if a rewritten
    // record is longer.
    json.reserve(
        std::accumulate(sentTexts.begin(), sentTexts.end(), qsizetype(2),
                        [](qsizetype sum, std::string_view text) { return sum + qsizetype(text.size()) + 1; }));
    json.append('[');
    std::size_t index = 0;
    for (const simdjson::dom::element entry : array) {
        simdjson::dom::object object;
        if (entry.get_object().get(object) != simdjson::SUCCESS)
            return AnswerStrokes{StrokesVerdict::undecodable, {}};
        const StrokeRecord record = StrokeRecord::fromJson(object);
        // One bad record refuses the whole page; the text built so far is dropped.
        if (!record.element())
            return AnswerStrokes{StrokesVerdict::undecodable, {}};
        if (index > 0)
            json.append(',');
        // The index advances even when the minifier refuses, which keeps texts and records in
        // step. The fallback relies on a refusing call leaving json as it was.
        if (!json::appendMinifiedAsSent(json, sentTexts[index++]))
            json.append(record.toJson());
    }
    json.append(']');
    return AnswerStrokes{StrokesVerdict::written, std::move(json)};
}

} // namespace

AnswerStrokes AnswerStrokes::prepare(simdjson::dom::object payload, std::span<const std::string_view> sentTexts)
{
    std::optional<simdjson::dom::array> array;
    try {
        array = strokesOf(payload);
    } catch (const json::FormatError &) {
        return AnswerStrokes{StrokesVerdict::wrongKind, {}};
    }
    // Also taken for an empty array without texts, which gives "[]". When find() gave up on a page
    // with records, 0 differs from their number and the slower way below is used.
    if (array && sentTexts.size() == array->size())
        return copiedAnswer(*array, sentTexts);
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

LectureStrokes LectureStrokes::prepare(simdjson::dom::object payload, std::span<const std::string_view> sentTexts,
                                       const QString &writerClientId)
{
    try {
        const std::optional<simdjson::dom::array> array = strokesOf(payload);
        // Absent strokes count as written with no records, so the write empties the writer's
        // bucket.
        if (!array)
            return LectureStrokes();
        // The kept records are decoded only to check that every client can.
        std::optional<AuthoredRecords> own = writerRecords(*array, writerClientId, isDecodableStroke, sentTexts);
        if (!own)
            return LectureStrokes{StrokesVerdict::undecodable, {}};
        return LectureStrokes{StrokesVerdict::written, std::move(*own)};
    } catch (const json::FormatError &) {
        return LectureStrokes{StrokesVerdict::wrongKind, {}};
    }
}

std::vector<std::string_view> SentStrokeTexts::find(std::string_view frame)
{
    namespace od = simdjson::ondemand;
    od::document document;
    od::object top;
    // In simdjson a nonzero error code means failure, so each get() in these conditions is true
    // when it fails. The third argument promises that the padding after the frame can be read.
    if (m_parser.iterate(frame.data(), frame.size(), frame.size() + simdjson::SIMDJSON_PADDING).get(document)
        || document.get_object().get(top)) {
        return {};
    }
    std::vector<std::string_view> texts;
    bool payloadSeen = false;
    bool strokesSeen = false;
    for (auto topField : top) {
        od::field field;
        std::string_view key;
        if (std::move(topField).get(field) || field.unescaped_key().get(key))
            return {};
        if (key != room_key::payload)
            continue; // its value is skipped
        od::object payload;
        // exchange returns the old flag, so a second payload gives no texts at all: the parsed
        // form might hold the other one, and texts would be paired with the wrong records.
        if (std::exchange(payloadSeen, true) || field.value().get_object().get(payload))
            return {};
        for (auto payloadField : payload) {
            od::field member;
            if (std::move(payloadField).get(member) || member.unescaped_key().get(key))
                return {};
            if (key != room_key::strokes)
                continue;
            od::array strokes;
            if (std::exchange(strokesSeen, true) || member.value().get_array().get(strokes))
                return {};
            for (auto entry : strokes) {
                od::object record;
                std::string_view text;
                // raw_json gives the record from its opening to its closing brace as a view into
                // the frame, so the texts live only as long as the frame does.
                if (entry.get_object().get(record) || record.raw_json().get(text))
                    return {};
                texts.push_back(text);
            }
        }
    }
    return texts;
}

void SentStrokeTexts::releaseIdleMemory()
{
    // A fresh parser frees the old one's buffers; the next find() allocates them again. Texts
    // already returned stay valid, as they point into the frame.
    m_parser = simdjson::ondemand::parser();
}

} // namespace server
