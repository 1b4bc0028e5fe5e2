#include "boards/stroke_authors.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/strokes/stroke_merge.h"

#include <QHash>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QUuid>

#include <algorithm>
#include <string>

namespace server {
namespace {

constexpr std::string_view kAuthorKey = "author_client_id";
// The key as a record's JSON text spells it, with its colon.
const QByteArray kAuthorKeyText = '"' + QByteArray(kAuthorKey.data(), qsizetype(kAuthorKey.size())) + "\":";

QString authorOf(simdjson::dom::object record)
{
    std::string_view author;
    // A missing key and a value that is not a string both end here, so such a record counts as
    // having no author instead of failing.
    if (record[kAuthorKey].get_string().get(author) != simdjson::SUCCESS)
        return QString();
    return json::toQString(author);
}

// The record's JSON text without any "author_client_id" key.
QByteArray withoutAuthor(simdjson::dom::object record)
{
    json::Writer writer;
    writer.beginObject();
    for (const simdjson::dom::key_value_pair field : record) {
        // Every occurrence of the key is skipped, not just the first, so an object that repeats it
        // cannot keep a second author next to the one write() appends.
        if (field.key != kAuthorKey)
            writer.key(field.key).raw(simdjson::minify(field.value));
    }
    writer.endObject();
    return writer.toByteArray();
}

// The record's JSON text without any "author_client_id" key, from the text it
// was parsed from: minified, and the author cut when it is the record's only
// author key and its last member, as the classroom clients write it. Nullopt
// for an author elsewhere, and for a number the copy may not keep as sent
// (json::minifiedAsSent).
std::optional<QByteArray> withoutAuthor(simdjson::dom::object record, std::string_view sentText)
{
    int authors = 0;
    bool authorLast = false;
    for (const simdjson::dom::key_value_pair field : record) {
        authorLast = field.key == kAuthorKey;
        authors += authorLast ? 1 : 0;
    }
    if (authors > 1 || (authors == 1 && !authorLast))
        return std::nullopt;
    std::optional<QByteArray> minifiedText = json::minifiedAsSent(sentText);
    if (!minifiedText)
        return std::nullopt;
    QByteArray text = std::move(*minifiedText);
    if (authors == 0)
        return text;
    // The last occurrence of the key is the last member's only when all that
    // follows is one string and the closing brace: a string holds no `,"`
    // (its quotes are escaped), and a later member would begin with one. A
    // key spelt with escapes is not found, or found in a nested object.
    const qsizetype at = text.lastIndexOf(kAuthorKeyText);
    if (at < 1)
        return std::nullopt;
    const QByteArrayView value = QByteArrayView(text).sliced(at + kAuthorKeyText.size());
    if (!value.startsWith('"') || !value.endsWith(R"("})") || value.indexOf(R"(,")") >= 0)
        return std::nullopt;
    if (text.at(at - 1) == '{')
        return QByteArrayLiteral("{}");
    if (text.at(at - 1) != ',')
        return std::nullopt;
    text.truncate(at - 1);
    text.append('}');
    return text;
}

// `,"author_client_id":"<author>"` (without the comma when the object has no other key).
QByteArray authorMember(const QString &author, bool first)
{
    json::Writer writer;
    writer.value(author);
    return (first ? QByteArray() : QByteArrayLiteral(",")) + kAuthorKeyText + writer.toByteArray();
}

// The bucket a record of this author belongs to in the clients' merge.
QString bucketKey(const QString &author)
{
    return author.isEmpty() ? QString(kLegacyAuthorKey) : author;
}

} // namespace

void AuthoredRecords::append(simdjson::dom::object record)
{
    add(Record{withoutAuthor(record), authorOf(record)});
}

void AuthoredRecords::append(simdjson::dom::object record, const QString &author)
{
    add(Record{withoutAuthor(record), author});
}

void AuthoredRecords::append(simdjson::dom::object record, const QString &author, std::string_view sentText)
{
    std::optional<QByteArray> text = withoutAuthor(record, sentText);
    add(Record{text ? std::move(*text) : withoutAuthor(record), author});
}

void AuthoredRecords::add(Record record)
{
    // The author is copied into the set before the record is moved from; swapped, the set could
    // receive an emptied string.
    m_authors.insert(record.author);
    m_records.push_back(std::move(record));
}

bool AuthoredRecords::onlyBy(const QString &author) const
{
    return std::all_of(m_authors.cbegin(), m_authors.cend(),
                       [&](const QString &each) { return each.isEmpty() || each == author; });
}

// With stored records b1, a1, b2 and a bucket for a holding a2, the result is a2, b1, b2. The map
// holds pointers into both record lists, which stay untouched until the merged copy is built.
AuthoredRecords AuthoredRecords::withBucket(const QString &author, const AuthoredRecords &bucket) const
{
    // QMap orders its keys by QString's operator<, which compares UTF-16 code units as the clients do.
    QMap<QString, std::vector<const Record *>> buckets;
    for (const Record &record : m_records) {
        const QString key = bucketKey(record.author);
        if (key != author)
            buckets[key].push_back(&record);
    }
    // This creates the entry even when the author had no records yet. With an empty bucket it
    // stays empty, which removes the author's old records from the page.
    auto &replaced = buckets[author];
    for (const Record &record : bucket.m_records)
        replaced.push_back(&record);
    AuthoredRecords merged;
    merged.m_records.reserve(m_records.size() + bucket.m_records.size());
    for (const std::vector<const Record *> &records : std::as_const(buckets)) {
        for (const Record *record : records)
            merged.add(*record);
    }
    return merged;
}

QByteArray AuthoredRecords::write(const AuthorMapping &mapping) const
{
    QHash<QString, std::optional<QString>> mapped; // by the record's author
    // Two bytes for the brackets, then one per record for a comma.
    qsizetype size = 2;
    for (const Record &record : m_records)
        size += record.object.size() + 1;
    QByteArray text;
    text.reserve(size + m_records.size() * 64); // room for the authors
    text.append('[');
    for (const Record &record : m_records) {
        auto author = mapped.constFind(record.author);
        if (author == mapped.cend())
            author = mapped.insert(record.author, mapping(record.author));
        // Tested before the comma is written, so a record left out leaves no stray separator.
        if (!*author)
            continue;
        // A length above 1 means a record already follows the opening bracket.
        if (text.size() > 1)
            text.append(',');
        if ((*author)->isEmpty()) {
            text.append(record.object);
            continue;
        }
        // The object without its closing brace, then the author as its last key.
        text.append(record.object.constData(), record.object.size() - 1);
        // A size of 2 means the object is just {}, so the author becomes its first key and takes
        // no comma.
        text.append(authorMember(**author, record.object.size() == 2)).append('}');
    }
    text.append(']');
    return text;
}

QByteArray AuthoredRecords::write() const
{
    return write([](const QString &author) { return std::optional<QString>(author); });
}

std::optional<AuthoredRecords> writerRecords(simdjson::dom::array records, const QString &writer,
                                             const RecordCheck &check, std::span<const std::string_view> sentTexts)
{
    const bool textPerEntry = sentTexts.size() == records.size();
    AuthoredRecords own;
    std::size_t index = 0;
    for (simdjson::dom::element entry : records) {
        const std::size_t at = index++;
        simdjson::dom::object record;
        if (entry.get_object().get(record) != simdjson::SUCCESS)
            return std::nullopt;
        const QString author = authorOf(record);
        if (!author.isEmpty() && author != writer)
            continue;
        if (!check(record))
            return std::nullopt;
        if (textPerEntry)
            own.append(record, writer, sentTexts[at]);
        else
            own.append(record, writer);
    }
    return own;
}

QString authorAlias(const QByteArray &roomKey, const QString &clientId)
{
    // SHA-256 gives 32 bytes, of which a UUID takes 16.
    QByteArray digest =
        QMessageAuthenticationCode::hash(clientId.toUtf8(), roomKey, QCryptographicHash::Sha256).left(16);
    // The low four bits survive: 0xab becomes 0x4b.
    digest[6] = char((digest[6] & 0x0f) | 0x40); // version 4
    digest[8] = char((digest[8] & 0x3f) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces);
}

AliasedPage::AliasedPage(AuthoredRecords records, QByteArray text, QByteArray roomKey)
    : m_records(std::move(records))
    , m_text(std::move(text))
    , m_roomKey(std::move(roomKey))
{
}

QString AliasedPage::formFor(const QString &receiverClientId) const
{
    // The empty id is tested first because the author set contains "" when some record has no
    // author, and hasAuthor() would then match.
    return !receiverClientId.isEmpty() && m_records.hasAuthor(receiverClientId) ? receiverClientId : QString();
}

QByteArray AliasedPage::text(const QString &form) const
{
    // The mapping below would change no author in this case, so the text already written serves as
    // it is.
    if (m_records.onlyBy(form))
        return m_text;
    return m_records.write([&](const QString &author) -> std::optional<QString> {
        if (author.isEmpty() || author == form)
            return author;
        return authorAlias(m_roomKey, author);
    });
}

} // namespace server
