#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <simdjson.h>

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace server {

// Maps a record's author ("" when it has none) to the author it is written
// with ("" for none), or to nullopt to leave the record out.
using AuthorMapping = std::function<std::optional<QString>(const QString &author)>;

// Stroke records of a page, each split once into its author and the rest of
// its JSON text, so that pages are merged by author and written with authors
// mapped any number of times without parsing or decoding a record again.
// Copies share the records' texts.
class AuthoredRecords
{
public:
    // The record, with the author it names ("" for none or one that is not text).
    void append(simdjson::dom::object record);
    // The record as written by `author`, whatever author it names.
    void append(simdjson::dom::object record, const QString &author);
    // The same, its text taken from `sentText`, the JSON the record was parsed
    // from, rather than written anew from the parsed record: unless its author
    // cannot be cut from it or one of its numbers is not in a form a copy keeps
    // (json::isKeptNumberText), when the record is written anew after all.
    void append(simdjson::dom::object record, const QString &author, std::string_view sentText);

    bool hasAuthor(const QString &author) const { return m_authors.contains(author); }
    // Whether every record has that author or none.
    bool onlyBy(const QString &author) const;
    // These records with the author's bucket replaced by `bucket`, the
    // buckets in the clients' merge order: ascending author key (records
    // without an author under the legacy key), each in its own order.
    AuthoredRecords withBucket(const QString &author, const AuthoredRecords &bucket) const;
    // The records as a JSON array, each with every key as it was except
    // "author_client_id", which comes last as the mapping says. The mapping is
    // asked once per distinct author.
    QByteArray write(const AuthorMapping &mapping) const;
    // The records with their own authors.
    QByteArray write() const;

private:
    struct Record
    {
        QByteArray object; // the record without "author_client_id"
        QString author;
    };

    void add(Record record);

    std::vector<Record> m_records;
    QSet<QString> m_authors; // "" for records without one
};

// Whether a record its writer keeps may be stored.
using RecordCheck = std::function<bool(simdjson::dom::object record)>;

// The records of the array that its writer may write: those without an author
// or with the writer's own, as written by the writer; others are left out, so
// that nobody writes another's records. Nullopt refuses the whole array: an
// entry is not an object, or a kept record fails the check. `sentTexts`, when
// it has one text for every entry, holds the JSON each entry was parsed from.
std::optional<AuthoredRecords> writerRecords(simdjson::dom::array records, const QString &writer,
                                             const RecordCheck &check,
                                             std::span<const std::string_view> sentTexts = {});

// A stable per-room stand-in for a client id: HMAC-SHA256 of the id under the
// room's key, formatted as a version 4 UUID, so it reveals nothing of the id.
QString authorAlias(const QByteArray &roomKey, const QString &clientId);

// A lecture page as its receivers see it: a receiver's own records keep its
// id, every other author is aliased. Its texts are one per author of the page
// that receives it, and one for everybody else; a receiver whose own records
// are the only authored ones gets the page's text with real authors as it is.
class AliasedPage
{
public:
    // text: the records written with their own authors.
    AliasedPage(AuthoredRecords records, QByteArray text, QByteArray roomKey);

    // Which text the receiver gets: its own id when it wrote records of the
    // page, else "" (every author aliased, also for an empty receiver id).
    QString formFor(const QString &receiverClientId) const;
    QByteArray text(const QString &form) const;

private:
    AuthoredRecords m_records;
    QByteArray m_text;
    QByteArray m_roomKey;
};

} // namespace server
