#include "boards/stroke_authors.h"

#include "core/models/json_read.h"
#include "core/models/json_write.h"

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

} // namespace

QByteArray rewriteStrokeAuthors(simdjson::dom::array records, const AuthorMapping &mapping)
{
    json::Writer writer;
    writer.beginArray();
    for (simdjson::dom::element entry : records) {
        simdjson::dom::object record;
        if (entry.get_object().get(record) != simdjson::SUCCESS)
            throw json::FormatError("stroke entry is not an object");
        const std::optional<QString> author = mapping(authorOf(record));
        if (!author)
            continue;
        writer.beginObject();
        for (const simdjson::dom::key_value_pair field : record) {
            if (field.key != kAuthorKey)
                writer.key(field.key).raw(simdjson::minify(field.value));
        }
        if (!author->isEmpty())
            writer.key(kAuthorKey).value(*author);
        writer.endObject();
    }
    writer.endArray();
    return writer.toByteArray();
}

QString authorAlias(const QByteArray &roomKey, const QString &clientId)
{
    QByteArray digest =
        QMessageAuthenticationCode::hash(clientId.toUtf8(), roomKey, QCryptographicHash::Sha256).left(16);
    digest[6] = char((digest[6] & 0x0f) | 0x40); // version 4
    digest[8] = char((digest[8] & 0x3f) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces);
}

} // namespace server
