// Fuzz target for the wire-record decoders. The first byte picks a decoder
// ('a' the first, 'b' the second, ...; every byte picks one), the rest is the
// JSON text. Decoding may refuse the text with json::FormatError; anything
// else (a crash, a sanitizer report, another exception) is a finding.

#include "wire/json/json_read.h"
#include "wire/json/json_value.h"
#include "wire/records/agora_room_options.h"
#include "wire/records/agora_whiteboard_token.h"
#include "wire/records/health_info.h"
#include "wire/records/paper_items.h"
#include "wire/records/question_snapshot.h"
#include "wire/records/room_events.h"
#include "wire/records/room_joined.h"
#include "wire/records/room_records.h"
#include "wire/records/student_score.h"
#include "wire/records/whiteboard_image_upload.h"
#include "wire/strokes/drawing_content_codec.h"
#include "wire/strokes/stroke_record.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using Decoder = std::function<void(json::DocumentParser &, const QByteArray &)>;

template<typename Record>
Decoder recordDecoder()
{
    return
        [](json::DocumentParser &parser, const QByteArray &text) { (void)Record::fromJson(parser.parseObject(text)); };
}

// A record read from the text writes what it reads back: written, read again
// and written once more, the text stays the same.
template<typename Read, typename Write>
Decoder stableRecord(Read read, Write write)
{
    return [read, write](json::DocumentParser &parser, const QByteArray &text) {
        const QByteArray written = write(read(parser.parseObject(text)));
        const QByteArray rewritten = write(read(parser.parseObject(written)));
        if (written != rewritten) {
            std::fprintf(stderr, "record round trip changed the text:\n%s\n%s\n", written.constData(),
                         rewritten.constData());
            std::abort();
        }
    };
}

template<typename Record>
Decoder stableRecord()
{
    return stableRecord([](simdjson::dom::object object) { return Record::fromJson(object); },
                        [](const Record &record) { return record.toJson(); });
}

// Decodes with a reader that takes an object and is not written back.
template<typename Read>
Decoder objectDecoder(Read read)
{
    return [read](json::DocumentParser &parser, const QByteArray &text) { (void)read(parser.parseObject(text)); };
}

// A kept value must write back exactly what it read: writing, reading the
// output again and writing once more gives the same text.
void checkValueRoundTrip(json::DocumentParser &parser, const QByteArray &text)
{
    const simdjson::dom::element root = parser.parse(text);
    (void)parseProtocolVersionValue(root);
    const QByteArray written = json::Value::fromElement(root).toJson();
    const QByteArray rewritten = json::Value::fromElement(parser.parse(written)).toJson();
    if (written != rewritten) {
        std::fprintf(stderr, "round trip changed the value:\n%s\n%s\n", written.constData(), rewritten.constData());
        std::abort();
    }
}

// A page of stroke records must write back what it kept, and turning it into
// canvas elements may only refuse with a format error.
void checkStrokeList(json::DocumentParser &parser, const QByteArray &text)
{
    const simdjson::dom::element root = parser.parse(text);
    if (!root.is_array())
        return;
    const StrokeList strokes = StrokeList::fromJson(root.get_array().value_unsafe());
    const QByteArray written = strokes.toJson();
    const QByteArray rewritten = StrokeList::fromJson(parser.parse(written).get_array().value_unsafe()).toJson();
    if (written != rewritten) {
        std::fprintf(stderr, "stroke round trip changed the page:\n%s\n%s\n", written.constData(),
                     rewritten.constData());
        std::abort();
    }
    (void)paintContentsFromJsonList(strokes);
}

const std::array<Decoder, 31> &decoders()
{
    static const std::array<Decoder, 31> all{
        recordDecoder<RoomCreated>(),
        recordDecoder<JoinResult>(),
        recordDecoder<RoomSnapshot>(),
        recordDecoder<WhiteboardPageSnapshot>(),
        recordDecoder<StudentWhiteboardPageSnapshot>(),
        [](json::DocumentParser &parser, const QByteArray &text) {
            (void)QuestionSnapshot::fromSnapshotJson(QStringLiteral("item"), parser.parseObject(text));
        },
        [](json::DocumentParser &parser, const QByteArray &text) {
            (void)QuestionSnapshot::fromRoomQuestionJson(parser.parseObject(text));
        },
        [](json::DocumentParser &parser, const QByteArray &text) {
            (void)QuestionSnapshot::fromWsPayload(parser.parseObject(text));
        },
        recordDecoder<StudentScore>(),
        [](json::DocumentParser &parser, const QByteArray &text) {
            (void)HealthInfo::fromJson(parser.parseObject(text)).usesAgoraWhiteboard();
        },
        [](json::DocumentParser &parser, const QByteArray &text) {
            (void)AgoraWhiteboardToken::fromJson(parser.parseObject(text)).isComplete();
        },
        recordDecoder<AgoraWhiteboardsSummary>(),
        recordDecoder<PaperItemsPage>(),
        [](json::DocumentParser &parser, const QByteArray &text) {
            (void)PaperItemDetail::fromJson(parser.parseObject(text)).typeLabel();
        },
        checkValueRoundTrip,
        checkStrokeList,
        recordDecoder<WhiteboardImageUpload>(),
        // The request bodies the server reads.
        stableRecord<RoomJoinRequest>(),
        stableRecord<ScoreSubmitRequest>(),
        stableRecord([](simdjson::dom::object object) { return QuestionRequest::batchFromJson(object); },
                     [](const QuestionRequest &request) { return request.batchJson(); }),
        stableRecord<FocusRequest>(),
        stableRecord<RenameRequest>(),
        stableRecord<ClearAnswerBoardRequest>(),
        objectDecoder([](simdjson::dom::object object) { return CollaborationChanged::requestedFromJson(object); }),
        // Both ways: the stroke pages' keys.
        stableRecord<StrokePageHeader>(),
        // The client's lesson events.
        objectDecoder([](simdjson::dom::object object) {
            (void)MemberCountChanged::fromJson(object);
            (void)MemberRenamed::fromJson(object);
            (void)FocusChanged::fromJson(object);
            (void)CollaborationChanged::fromJson(object);
            (void)AssignedQuestion::fromJson(object);
            return AssignedQuestionClosed::fromJson(object);
        }),
        objectDecoder([](simdjson::dom::object object) {
            (void)JoinedLectureBoard::fromJson(object);
            return JoinedAnswerBoard::fromJson(object);
        }),
        stableRecord<WriteRefused>(),
        // The server's room payloads read back.
        stableRecord<RoomSnapshotText>(),
        stableRecord([](simdjson::dom::object object) { return RoomJoinedText::fromJson(object, true); },
                     [](const RoomJoinedText &joined) { return joined.toJson(); }),
        stableRecord([](simdjson::dom::object object) { return RoomJoinedText::fromJson(object, false); },
                     [](const RoomJoinedText &joined) { return joined.toJson(); }),
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static json::DocumentParser parser;
    const auto &all = decoders();
    const std::size_t choice = std::uint8_t(data[0] - 'a') % all.size();
    const QByteArray text(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    try {
        all[choice](parser, text);
    } catch (const json::FormatError &) {
        // Refusing bad input is the expected outcome.
    }
    return 0;
}
