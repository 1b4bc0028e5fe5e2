/*
 * Turns JSON objects into stroke records and writes them back without losing what the codec does
 * not read. Decoding goes through paintContentFromJson; unread keys, or the whole object when
 * decoding fails, go into a shared Kept as JSON text. Writing reverses this: a null element
 * selects the kept whole object, otherwise the element's members, the kept members and the author
 * follow one another. StrokeList applies both directions to a page, entry by entry.
 */
#include "wire/strokes/stroke_record.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/strokes/drawing_content_codec.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::string_view kAuthorKey = "author_client_id";

// The keys each kind reads; every other key but "type" and the author is kept as it came.
bool isKnownKey(const PaintContent &content, std::string_view key)
{
    static constexpr std::array<std::string_view, 5> simpleLine{"minPointDistance", "useBezierCurve",
                                                                "points", "path", "paint"};
    static constexpr std::array<std::string_view, 7> smoothLine{
        "brushPrecision", "minPointDistance", "useBezierCurve", "smoothLevel",
        "points",         "strokeWidthList",  "paint"};
    static constexpr std::array<std::string_view, 3> twoPoints{"startPoint", "endPoint", "paint"};
    static constexpr std::array<std::string_view, 7> circle{"isEllipse", "startFromCenter", "center",
                                                            "radius",    "startPoint",      "endPoint",
                                                            "paint"};
    static constexpr std::array<std::string_view, 2> eraser{"path", "paint"};
    const auto contains = [key](const auto &keys) { return std::ranges::find(keys, key) != keys.end(); };
    if (key == "type")
        return true;
    // The numbers are positions in the PaintContent variant, so reordering or inserting an
    // alternative there means changing these cases too. Index 0, EmptyContent, reads nothing
    // beyond "type" and falls to default.
    switch (content.index()) {
    case 1: return contains(simpleLine);
    case 2: return contains(smoothLine);
    case 3:
    case 4: return contains(twoPoints);
    case 5: return contains(circle);
    case 6: return contains(eraser);
    default: return false;
    }
}

QString authorOf(simdjson::dom::object object)
{
    const auto value = object.at_key(kAuthorKey);
    // A missing key, null or a number such as 7 counts as no author. After this check the
    // unchecked accessors below cannot fail.
    if (value.error() != simdjson::SUCCESS || !value.value_unsafe().is_string())
        return {};
    return json::toQString(value.value_unsafe().get_string().value_unsafe());
}

} // namespace

struct StrokeRecord::Kept
{
    // Unknown members as (key, raw JSON value), or the whole object when undecodable.
    std::vector<std::pair<std::string, std::string>> members;
    std::string wholeObject;
    QString error;
};

StrokeRecord StrokeRecord::fromJson(simdjson::dom::object object)
{
    StrokeRecord record;
    // Read before the element is decoded, so an undecodable record still reports its author.
    record.m_authorClientId = authorOf(object);
    try {
        record.m_element = std::make_shared<const PaintContent>(paintContentFromJson(object));
    } catch (const json::FormatError &error) {
        auto kept = std::make_shared<Kept>();
        kept->wholeObject = simdjson::minify(object);
        kept->error = QString::fromStdString(error.what());
        record.m_kept = std::move(kept);
        return record;
    }
    std::shared_ptr<Kept> kept;
    for (const auto field : object) {
        const std::string_view key = field.key;
        // An author key is skipped only if it gave an author: "author_client_id": 7 stays among
        // the kept members and is written back as 7.
        if (isKnownKey(*record.m_element, key) || (key == kAuthorKey && !record.m_authorClientId.isEmpty()))
            continue;
        if (!kept)
            kept = std::make_shared<Kept>();
        // The key and value are views into the parser's document; copying them as text lets the
        // record outlive it.
        kept->members.emplace_back(std::string(key), simdjson::minify(field.value));
    }
    record.m_kept = std::move(kept);
    return record;
}

// The element must not be null, since writeTo takes a null element for an undecodable record and
// then reads m_kept.
StrokeRecord StrokeRecord::fromElement(PaintContentPtr element, const QString &authorClientId)
{
    StrokeRecord record;
    record.m_element = std::move(element);
    record.m_authorClientId = authorClientId;
    return record;
}

StrokeRecord StrokeRecord::withAuthor(const QString &authorClientId) const
{
    StrokeRecord record = *this;
    record.m_authorClientId = authorClientId;
    // An author key that was not a usable text was kept as an unknown key; it must not
    // be written beside the new author.
    if (m_element && m_kept) {
        const auto isAuthor = [](const auto &member) { return member.first == kAuthorKey; };
        if (std::ranges::any_of(m_kept->members, isAuthor)) {
            // Kept is shared with the original record, so the member is removed from a copy.
            auto kept = std::make_shared<Kept>(*m_kept);
            std::erase_if(kept->members, isAuthor);
            record.m_kept = kept->members.empty() ? nullptr : std::move(kept);
        }
    }
    return record;
}

QString StrokeRecord::decodeError() const
{
    // A decoded record with kept members has an empty error, so both kinds of success give an
    // empty text.
    return m_kept ? m_kept->error : QString();
}

void StrokeRecord::writeTo(json::Writer &writer) const
{
    if (!m_element) {
        writer.raw(m_kept->wholeObject);
        return;
    }
    writer.beginObject();
    writePaintContentMembers(writer, *m_element);
    if (m_kept) {
        for (const auto &[key, value] : m_kept->members)
            writer.key(key).raw(value);
    }
    if (!m_authorClientId.isEmpty())
        writer.key(kAuthorKey).value(m_authorClientId);
    writer.endObject();
}

QByteArray StrokeRecord::toJson() const
{
    json::Writer writer;
    writeTo(writer);
    return writer.toByteArray();
}

StrokeList::StrokeList(std::vector<StrokeRecord> records)
    : m_records(std::make_shared<const std::vector<StrokeRecord>>(std::move(records)))
{
}

StrokeList StrokeList::fromJson(simdjson::dom::array array)
{
    std::vector<StrokeRecord> records;
    // simdjson caps the reported size of very large arrays, which is harmless here because it only
    // sets the reserve.
    records.reserve(array.size());
    for (const auto entry : array) {
        // An object that fails to decode still becomes an entry; only a non-object entry discards
        // the whole list.
        if (!entry.is_object())
            throw json::FormatError("stroke records must be JSON objects");
        records.push_back(StrokeRecord::fromJson(entry.get_object().value_unsafe()));
    }
    return StrokeList(std::move(records));
}

void StrokeList::writeTo(json::Writer &writer) const
{
    writer.beginArray();
    for (const StrokeRecord &record : *this)
        record.writeTo(writer);
    writer.endArray();
}

QByteArray StrokeList::toJson() const
{
    json::Writer writer;
    writeTo(writer);
    return writer.toByteArray();
}
