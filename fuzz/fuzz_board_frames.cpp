// Fuzz target for the board room protocol's two readers. An even first byte
// gives the rest to the service's reader of what members send; an odd one to
// the engine's reader of what the service sends. Refusing the text (a board
// refusal, a format error) is the expected outcome for bad input.
//
// What the service accepts it sends on in its own form: an operation to the
// other members, the element it adds in later scenes, a live chunk or laser
// position relayed. The engine must read each of those; a refusal there is a
// finding, as is a crash or a sanitizer report.

#include "fastboard/board_protocol.h"
#include "whiteboard_rooms/board_errors.h"
#include "whiteboard_rooms/board_frames.h"
#include "wire/json/json_write.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kMember[] = "fuzz-member";

// An object's text with one more key whose value is `rawValue`, already JSON.
QByteArray withRawKey(QByteArray object, const char *key, const QByteArray &rawValue)
{
    object.chop(1);
    return object + ",\"" + key + "\":" + rawValue + '}';
}

void engineMustRead(BoardProtocol &engine, const QByteArray &frame)
{
    try {
        (void)engine.decode(frame);
    } catch (const json::FormatError &error) {
        std::fprintf(stderr, "the engine refused what the service sends (%s):\n%s\n", error.what(), frame.constData());
        std::abort();
    }
}

void checkWhatTheServiceSendsOn(BoardProtocol &engine, const server::ClientFrame &frame)
{
    const QString member = QString::fromLatin1(kMember);
    if (const auto *op = std::get_if<server::OpFrame>(&frame)) {
        json::Writer writer;
        writer.beginObject().key("t").value("op").key("seq").value(qint64(1));
        writer.key("id").value(op->id).key("by").value(member).endObject();
        engineMustRead(engine, withRawKey(writer.toByteArray(), "op", server::operationJson(op->operation)));
        if (std::holds_alternative<server::StrokeOp>(op->operation)
            || std::holds_alternative<server::ImageOp>(op->operation)) {
            const QByteArray element = server::elementJson(op->operation, op->id, member, 1);
            engineMustRead(engine, "{\"t\":\"scene\",\"elements\":[" + element + "]}");
        }
    } else if (const auto *live = std::get_if<server::LiveFrame>(&frame)) {
        engineMustRead(engine, server::liveJson(*live, member));
    } else if (const auto *laser = std::get_if<server::LaserFrame>(&frame)) {
        engineMustRead(engine, server::laserJson(*laser, member));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static server::BoardFrameReader service;
    static BoardProtocol engine;
    const QByteArray text(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        std::optional<server::ClientFrame> frame;
        try {
            frame = service.read(text);
        } catch (const server::BoardRefusal &) {
            return 0;
        }
        checkWhatTheServiceSendsOn(engine, *frame);
    } else {
        try {
            (void)engine.decode(text);
        } catch (const json::FormatError &) {
            // Refusing bad input is the expected outcome.
        }
    }
    return 0;
}
