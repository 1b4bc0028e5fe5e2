#pragma once

#include <QByteArray>

#include <optional>

class WsEnvelope;

namespace server {

// The strokes of an answer page ("student_wb_snapshot") decoded with the
// clients' own codec and written again as the server stores and sends them.
// Decoding and writing a page is most of what an answer page costs the
// server, and needs nothing but the page, so it is done in the member's
// socket thread; the server's thread only checks, stores and sends.
struct AnswerStrokes
{
    enum class Verdict {
        written, // json holds the records; absent or null "strokes" is none
        wrongKind, // "strokes" (or the payload) is of another JSON kind: the message is dropped
        undecodable, // a record the codec cannot decode: the write is refused
    };

    Verdict verdict = Verdict::written;
    QByteArray json;

    // For a "student_wb_snapshot" envelope; none for any other type.
    static std::optional<AnswerStrokes> prepare(const WsEnvelope &envelope);
};

} // namespace server
