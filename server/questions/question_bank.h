#pragma once

#include "questions/question_image_store.h"
#include "questions/question_item.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace server {

// A search of the bank: subject code (empty for all), keyword over the stem
// text (empty for all), and the page wanted (from 1).
struct QuestionSearch
{
    QString subject;
    QString keyword;
    qint64 page = 1;
    qint64 pageSize = 20;
};

// One page of hits in bank order, and how many hits there are in all.
struct QuestionSearchPage
{
    QList<const QuestionItem *> items;
    qint64 total = 0;
};

// The built-in question bank: items over the six subjects and every item type.
class QuestionBank
{
public:
    // The subject codes and item types an item may have.
    static const QStringList kSubjects;
    static const QStringList kItemTypes;

    // The bank built into the server (its data file and images are resources).
    // Throws std::runtime_error when the data is malformed, so a broken bank
    // stops the server at start-up.
    QuestionBank();
    // A bank of the given items file over the given images; throws likewise.
    QuestionBank(const QByteArray &itemsJson, QuestionImageStore images);

    // The item as it is displayed to a room or assigned to a student: the
    // JSON object text of its QuestionSnapshot. None for an unknown id.
    std::optional<QByteArray> snapshotJson(const QString &itemId) const;
    // A short plain-text preview of the item's stem, for score lists. None for
    // an unknown id.
    std::optional<QString> stemPreview(const QString &itemId) const;

    const QuestionItem *find(const QString &itemId) const;
    QuestionSearchPage search(const QuestionSearch &query) const;
    const std::vector<QuestionItem> &items() const { return m_items; }
    const QuestionImageStore &images() const { return m_images; }

private:
    QuestionImageStore m_images;
    std::vector<QuestionItem> m_items;
    QHash<QString, std::size_t> m_indexById;
};

} // namespace server
