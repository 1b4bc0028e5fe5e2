#pragma once

#include "wire/strokes/paint_content.h"

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace json {
class Writer;
}

// One stroke record of a whiteboard page, decoded once from its JSON object:
// the canvas element, the author ("author_client_id" when a non-empty text),
// and every other top-level key it does not know, kept as raw JSON text so a
// record passed on loses nothing. A record whose element cannot be decoded is
// kept as its raw JSON text with the decoding error; decoding it into a canvas
// (paintContentsFromJsonList) then fails with that error. Cheap to copy: the
// element and the kept text are shared.
class StrokeRecord
{
public:
    // Never throws for bad record content (see above).
    static StrokeRecord fromJson(simdjson::dom::object object);
    // A record of a canvas element, stamped with the author when non-empty.
    static StrokeRecord fromElement(PaintContentPtr element, const QString &authorClientId = {});
    // The same record with another author ("" for none); element and kept keys are shared.
    StrokeRecord withAuthor(const QString &authorClientId) const;

    // The element, or nullptr when the record could not be decoded.
    const PaintContentPtr &element() const { return m_element; }
    // Why the element could not be decoded; empty when it was.
    QString decodeError() const;
    // "author_client_id" when it is a non-empty text, else empty.
    const QString &authorClientId() const { return m_authorClientId; }

    // Writes the record as one JSON object: "type" and the kind's keys, then
    // the kept unknown keys, then "author_client_id"; an undecodable record
    // exactly as it was read.
    void writeTo(json::Writer &writer) const;
    QByteArray toJson() const;

private:
    struct Kept; // unknown keys, or the undecodable object and its error

    PaintContentPtr m_element;
    QString m_authorClientId;
    std::shared_ptr<const Kept> m_kept;
};

// An ordered, immutable list of stroke records (a page), shared between
// holders without copying.
class StrokeList
{
public:
    StrokeList() = default;
    explicit StrokeList(std::vector<StrokeRecord> records);

    // Decodes every entry; throws json::FormatError when an entry is not an object.
    static StrokeList fromJson(simdjson::dom::array array);

    std::size_t size() const { return m_records ? m_records->size() : 0; }
    bool empty() const { return size() == 0; }
    const StrokeRecord &operator[](std::size_t index) const { return (*m_records)[index]; }
    const StrokeRecord *begin() const { return m_records ? m_records->data() : nullptr; }
    const StrokeRecord *end() const { return begin() + size(); }

    void writeTo(json::Writer &writer) const; // as a JSON array
    QByteArray toJson() const;

private:
    std::shared_ptr<const std::vector<StrokeRecord>> m_records;
};
