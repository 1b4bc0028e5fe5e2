#pragma once

#include "boards/stroke_authors.h"

#include <QByteArray>
#include <QString>

#include <string_view>

#include <simdjson.h>

namespace server {

// The strokes of stroke-page messages, decoded with the clients' own codec
// and written again as the server stores them. Decoding and writing a page is
// most of what it costs the server and needs nothing but the page and its
// writer, so it is done in the member's socket thread; the server's thread
// only checks, stores and sends.

// How a page's "strokes" came out.
enum class StrokesVerdict {
    written, // absent or null "strokes" is none
    wrongKind, // "strokes" (or the payload) is of another JSON kind: the message is dropped
    undecodable, // a record the codec cannot decode: the write is refused
};

// An answer page ("student_wb_snapshot").
struct AnswerStrokes
{
    StrokesVerdict verdict = StrokesVerdict::written;
    QByteArray json; // the records as stored

    // From the payload of a "student_wb_snapshot".
    static AnswerStrokes prepare(simdjson::dom::object payload);
};

// A write of a lecture page ("wb_snapshot"): the writer's own records, those
// of other authors (real ids or aliases) left out, as nobody writes another's bucket.
struct LectureStrokes
{
    StrokesVerdict verdict = StrokesVerdict::written;
    AuthoredRecords own;

    // From the payload of a "wb_snapshot" that `writerClientId` sent.
    // `sentFrame`, when not empty, is the frame's JSON the payload was parsed
    // from, followed by simdjson's padding: the kept records are then copied
    // from it rather than written anew.
    static LectureStrokes prepare(simdjson::dom::object payload, std::string_view sentFrame,
                                  const QString &writerClientId);
};

} // namespace server
