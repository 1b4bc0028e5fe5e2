#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <simdjson.h>

#include <functional>
#include <optional>
#include <vector>

namespace server {

// Maps a record's author ("" when it has none) to the author it is written
// with ("" for none), or to nullopt to leave the record out.
using AuthorMapping = std::function<std::optional<QString>(const QString &author)>;

// Stroke records split once into their author and the rest of their JSON
// text, so that they can be written with authors mapped any number of times
// without being parsed again.
class AuthoredRecords
{
public:
    // Throws json::FormatError when an entry is not an object.
    explicit AuthoredRecords(simdjson::dom::array records);

    bool hasAuthor(const QString &author) const { return m_authors.contains(author); }
    // The records as a JSON array, each with every key as it was except
    // "author_client_id", which comes last as the mapping says. The mapping is
    // asked once per distinct author.
    QByteArray write(const AuthorMapping &mapping) const;

private:
    struct Record
    {
        QByteArray object; // the record without "author_client_id"
        QString author;
    };

    std::vector<Record> m_records;
    QSet<QString> m_authors; // "" for records without one
};

// AuthoredRecords(records).write(mapping).
QByteArray rewriteStrokeAuthors(simdjson::dom::array records, const AuthorMapping &mapping);

// A stable per-room stand-in for a client id: HMAC-SHA256 of the id under the
// room's key, formatted as a version 4 UUID, so it reveals nothing of the id.
QString authorAlias(const QByteArray &roomKey, const QString &clientId);

// A lecture page as its receivers see it: a receiver's own records keep its
// id, every other author is aliased. The page is decoded once; its texts are
// one per author of the page that receives it, and one for everybody else.
class AliasedPage
{
public:
    AliasedPage(simdjson::dom::array records, QByteArray roomKey);

    // Which text the receiver gets: its own id when it wrote records of the
    // page, else "" (every author aliased, also for an empty receiver id).
    QString formFor(const QString &receiverClientId) const;
    QByteArray text(const QString &form) const;

private:
    AuthoredRecords m_records;
    QByteArray m_roomKey;
};

} // namespace server
