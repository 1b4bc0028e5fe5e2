#include "boards/stroke_authors.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"

#include <QHash>
#include <QMessageAuthenticationCode>
#include <QUuid>

#include <string>

namespace server {
namespace {

constexpr std::string_view kAuthorKey = "author_client_id";

QString authorOf(simdjson::dom::object record)
{
    std::string_view author;
    if (record[kAuthorKey].get_string().get(author) != simdjson::SUCCESS)
        return QString();
    return json::toQString(author);
}

// `,"author_client_id":"<author>"` (without the comma when the object has no other key).
QByteArray authorMember(const QString &author, bool first)
{
    json::Writer writer;
    writer.value(author);
    return (first ? QByteArray() : QByteArrayLiteral(",")) + '"' + kAuthorKey.data() + "\":" + writer.toByteArray();
}

} // namespace

AuthoredRecords::AuthoredRecords(simdjson::dom::array records)
{
    m_records.reserve(records.size());
    for (simdjson::dom::element entry : records) {
        simdjson::dom::object record;
        if (entry.get_object().get(record) != simdjson::SUCCESS)
            throw json::FormatError("stroke entry is not an object");
        json::Writer writer;
        writer.beginObject();
        for (const simdjson::dom::key_value_pair field : record) {
            if (field.key != kAuthorKey)
                writer.key(field.key).raw(simdjson::minify(field.value));
        }
        writer.endObject();
        m_records.push_back(Record{writer.toByteArray(), authorOf(record)});
        m_authors.insert(m_records.back().author);
    }
}

QByteArray AuthoredRecords::write(const AuthorMapping &mapping) const
{
    QHash<QString, std::optional<QString>> mapped; // by the record's author
    QByteArray text("[");
    for (const Record &record : m_records) {
        auto author = mapped.constFind(record.author);
        if (author == mapped.cend())
            author = mapped.insert(record.author, mapping(record.author));
        if (!*author)
            continue;
        if (text.size() > 1)
            text.append(',');
        if ((*author)->isEmpty()) {
            text.append(record.object);
            continue;
        }
        // The object without its closing brace, then the author as its last key.
        text.append(record.object.constData(), record.object.size() - 1);
        text.append(authorMember(**author, record.object.size() == 2)).append('}');
    }
    text.append(']');
    return text;
}

QByteArray rewriteStrokeAuthors(simdjson::dom::array records, const AuthorMapping &mapping)
{
    return AuthoredRecords(records).write(mapping);
}

QString authorAlias(const QByteArray &roomKey, const QString &clientId)
{
    QByteArray digest =
        QMessageAuthenticationCode::hash(clientId.toUtf8(), roomKey, QCryptographicHash::Sha256).left(16);
    digest[6] = char((digest[6] & 0x0f) | 0x40); // version 4
    digest[8] = char((digest[8] & 0x3f) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces);
}

AliasedPage::AliasedPage(simdjson::dom::array records, QByteArray roomKey)
    : m_records(records)
    , m_roomKey(std::move(roomKey))
{
}

QString AliasedPage::formFor(const QString &receiverClientId) const
{
    return !receiverClientId.isEmpty() && m_records.hasAuthor(receiverClientId) ? receiverClientId : QString();
}

QByteArray AliasedPage::text(const QString &form) const
{
    return m_records.write([&](const QString &author) -> std::optional<QString> {
        if (author.isEmpty() || author == form)
            return author;
        return authorAlias(m_roomKey, author);
    });
}

} // namespace server
