// Fuzz target for what a client reads from the room socket: the frame reader
// (envelope), then the lesson event decoder for a teacher (odd first byte) or
// a student (even one); the rest is the frame's text. Refusing the frame with
// json::FormatError is the expected outcome for bad input.
//
// An envelope that was read writes back as one that reads to the same type
// and payload; anything else, a crash or a sanitizer report is a finding.

#include "session/classroom/classroom_events.h"
#include "wire/json/json_read.h"
#include "wire/json/json_value.h"
#include "wire/records/ws_envelope.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void checkRoundTrip(WsFrameReader &reader, const WsEnvelope &envelope)
{
    const QByteArray written = envelope.toJson(1);
    try {
        const WsEnvelope reread = reader.read(written);
        if (reread.type() == envelope.type() && reread.payload().toJson() == envelope.payload().toJson())
            return;
    } catch (const json::FormatError &error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    std::fprintf(stderr, "the envelope did not read back as it was:\n%s\n", written.constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static WsFrameReader reader;
    const WhiteboardRole role = data[0] % 2 ? WhiteboardRole::teacher : WhiteboardRole::student;
    const QByteArray text(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    try {
        const WsEnvelope envelope = reader.read(text);
        checkRoundTrip(reader, envelope);
        (void)decodeClassroomEvent(envelope.type(), envelope.payloadObject(), role);
    } catch (const json::FormatError &) {
        // Refusing bad input is the expected outcome.
    }
    return 0;
}
