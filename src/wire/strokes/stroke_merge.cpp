/*
 * Splits a stroke list into one bucket per author and joins such buckets back into one list. Both
 * directions go by strokeAuthorKey's key, so a round trip keeps each author's own order but not
 * the interleaving: records by b, a, b come back as a, b, b.
 */
#include "wire/strokes/stroke_merge.h"

#include <algorithm>

QString strokeAuthorKey(const StrokeRecord &record)
{
    return record.authorClientId().isEmpty() ? QString(kLegacyAuthorKey) : record.authorClientId();
}

const AuthorStrokeBuckets::Bucket *AuthorStrokeBuckets::bucket(const QString &authorKey) const
{
    const auto found = std::ranges::find(m_entries, authorKey, &Entry::first);
    // Points into m_entries, so a later setBucket that appends a new author can invalidate it.
    return found == m_entries.end() ? nullptr : &found->second;
}

void AuthorStrokeBuckets::setBucket(const QString &authorKey, Bucket records)
{
    const auto found = std::ranges::find(m_entries, authorKey, &Entry::first);
    if (found == m_entries.end())
        m_entries.emplace_back(authorKey, std::move(records));
    else
        found->second = std::move(records);
}

AuthorStrokeBuckets groupStrokesByAuthor(const StrokeList &records)
{
    std::vector<AuthorStrokeBuckets::Entry> groups;
    for (const StrokeRecord &record : records) {
        const QString key = strokeAuthorKey(record);
        auto found = std::ranges::find(groups, key, &AuthorStrokeBuckets::Entry::first);
        // insert returns the new entry's iterator, so the push below serves new and known authors
        // alike, even after a reallocation.
        if (found == groups.end())
            found = groups.insert(groups.end(), {key, {}});
        found->second.push_back(record);
    }
    AuthorStrokeBuckets buckets;
    for (auto &[key, bucket] : groups)
        buckets.setBucket(key, std::move(bucket));
    return buckets;
}

StrokeList mergeAuthorStrokeBuckets(const AuthorStrokeBuckets &buckets)
{
    // Sorting pointers leaves the caller's buckets in their own key order.
    std::vector<const AuthorStrokeBuckets::Entry *> ordered;
    std::size_t total = 0;
    for (const auto &entry : buckets.entries()) {
        ordered.push_back(&entry);
        total += entry.second.size();
    }
    // QString's operator< compares UTF-16 code units, independent of locale.
    std::ranges::sort(ordered, std::less<>{}, [](const auto *entry) { return entry->first; });
    std::vector<StrokeRecord> merged;
    merged.reserve(total);
    for (const auto *entry : ordered)
        merged.insert(merged.end(), entry->second.begin(), entry->second.end());
    return StrokeList(std::move(merged));
}
