#pragma once

#include "wire/strokes/stroke_record.h"

#include <QLatin1String>
#include <QString>

#include <utility>
#include <vector>

// The author key of records without a usable "author_client_id".
inline constexpr QLatin1String kLegacyAuthorKey{"_legacy"};

// "author_client_id" when it is a non-empty text, else "_legacy".
QString strokeAuthorKey(const StrokeRecord &record);

// One page of the shared board as author buckets: author key → that author's
// records in drawing order. Keys keep the order in which they were first set.
class AuthorStrokeBuckets
{
public:
    using Bucket = std::vector<StrokeRecord>;
    using Entry = std::pair<QString, Bucket>;

    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<Entry> &entries() const { return m_entries; }
    // The bucket of that author, or nullptr.
    const Bucket *bucket(const QString &authorKey) const;
    // Replaces the author's bucket, or adds it at the end.
    void setBucket(const QString &authorKey, Bucket records);

private:
    std::vector<Entry> m_entries;
};

// Groups the records by author key, keys in order of first occurrence, each
// bucket in input order.
AuthorStrokeBuckets groupStrokesByAuthor(const StrokeList &records);

// One list: the buckets in ascending key order (UTF-16 code units, no locale),
// each keeping its internal order.
StrokeList mergeAuthorStrokeBuckets(const AuthorStrokeBuckets &buckets);
