#pragma once

#include "boards/stroke_authors.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <string_view>
#include <vector>

#include <simdjson.h>

namespace server {

// The strokes of stroke-page messages, decoded with the clients' own codec
// and written again as the server stores them. Decoding and writing a page is
// most of what it costs the server and needs nothing but the page and its
// writer, so it is done in the member's socket thread; the server's thread
// only checks, stores and sends.

// How a page's strokes came out.
enum class StrokesVerdict {
    written, // absent or null strokes are none
    wrongKind, // the strokes (or the payload) are of another JSON kind: the message is dropped
    undecodable, // a record the codec cannot decode: the write is refused
};

// An answer page ("student_wb_snapshot").
struct AnswerStrokes
{
    StrokesVerdict verdict = StrokesVerdict::written;
    QByteArray json; // the records as stored

    // From the payload of a "student_wb_snapshot". `sentTexts`, when it has
    // one text for every record, holds the JSON of each as sent
    // (SentStrokeTexts): the records are then copied from it, minified,
    // rather than written anew, except those with a number in a form a copy
    // does not keep (json::isKeptNumberText).
    static AnswerStrokes prepare(simdjson::dom::object payload, std::span<const std::string_view> sentTexts);
};

// A write of a lecture page ("wb_snapshot"): the writer's own records, those
// of other authors (real ids or aliases) left out, as nobody writes another's bucket.
struct LectureStrokes
{
    StrokesVerdict verdict = StrokesVerdict::written;
    AuthoredRecords own;

    // From the payload of a "wb_snapshot" that `writerClientId` sent.
    // `sentTexts`, when it has one text for every record, holds the JSON of
    // each as sent (SentStrokeTexts): the kept records are then copied from
    // it rather than written anew, except those with a number in a form a
    // copy does not keep (json::isKeptNumberText).
    static LectureStrokes prepare(simdjson::dom::object payload, std::span<const std::string_view> sentTexts,
                                  const QString &writerClientId);
};

// Finds the JSON text, as sent, of each record of a stroke page's frame:
// copied, the records a server keeps of a page cost a quarter of writing them
// anew from the parsed form. One per socket; its buffers, sized for the
// largest frame, are kept for the next one.
class SentStrokeTexts
{
public:
    // The texts of the entries of the frame's payload strokes, in order;
    // none unless the frame has one payload with one strokes array (keys
    // compared unescaped), which is then the array its parsed payload holds.
    // `frame` is followed by simdjson's padding; the texts point into it.
    std::vector<std::string_view> find(std::string_view frame);
    void releaseIdleMemory();

private:
    simdjson::ondemand::parser m_parser;
};

} // namespace server
