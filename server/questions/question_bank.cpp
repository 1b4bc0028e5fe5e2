/*
 * Loads a fixed set of question items from JSON, checks them against one image store and then
 * answers lookups and searches from memory. Construction does the checking: each parsed record
 * goes through checkedItem and the first bad one throws, so a finished bank holds only items that
 * passed. Items stay in file order in a vector, beside a hash from id to position. Lookups by id
 * go through find, while search scans the vector. Neither container is changed after construction,
 * which keeps the item pointers handed out usable.
 */
#include "questions/question_bank.h"

#include "questions/question_item_records.h"
#include "questions/stem_text.h"
#include "wire/json/json_read.h"
#include "wire/records/paper_items.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace server {
namespace {

const QString kItemsResource = QStringLiteral(":/questions/data/question_bank.json");
const QString kImagesResource = QStringLiteral(":/questions/images");
constexpr qint64 kMinDifficulty = 1;
constexpr qint64 kMaxDifficulty = 5;

QByteArray readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("question bank resource missing: " + path.toStdString());
    return file.readAll();
}

bool isChoiceType(const QString &type)
{
    return type == QLatin1String("single_choice") || type == QLatin1String("multiple_choice")
        || type == QLatin1String("true_false");
}

// Checks one item for what the REST answers and clients rely on. Throws
// std::runtime_error naming the problem.
QuestionItem checkedItem(const PaperItemDetail &detail, const QuestionImageStore &images)
{
    // Ids travel as path segments; keep them plain.
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    QuestionItem item;
    item.id = detail.id;
    if (!idPattern.match(item.id).hasMatch())
        throw std::runtime_error("id is not plain");
    item.subject = detail.subject;
    if (!QuestionBank::kSubjects.contains(item.subject))
        throw std::runtime_error("unknown subject");
    item.type = detail.type;
    if (!QuestionBank::kItemTypes.contains(item.type))
        throw std::runtime_error("unknown type");
    if (detail.difficulty < kMinDifficulty || detail.difficulty > kMaxDifficulty)
        throw std::runtime_error("difficulty out of range");
    item.difficulty = int(detail.difficulty);
    item.stem = detail.stem;
    item.plainStem = plainStemText(item.stem);
    if (item.plainStem.isEmpty())
        throw std::runtime_error("empty stem");
    if (item.type == QLatin1String("fill_blank") && !item.stem.contains(QLatin1String("____")))
        throw std::runtime_error("fill-in item without a blank");
    item.stemImages = detail.stemImages;
    for (const QString &reference : std::as_const(item.stemImages)) {
        if (!images.keyOfReference(reference))
            throw std::runtime_error("image reference names no stored image");
    }
    item.options = detail.options;
    if (isChoiceType(item.type) && item.options.size() < 2)
        throw std::runtime_error("choice item with fewer than two options");
    item.stemLatex = detail.stemLatex;
    item.optionsLatex = detail.optionsLatex;
    // Fewer formulas than options is fine, as a short list leaves the last options without one:
    // four options take zero to four formulas, and a fifth is refused.
    if (item.optionsLatex.size() > item.options.size())
        throw std::runtime_error("more option formulas than options");
    return item;
}

} // namespace

const QStringList QuestionBank::kSubjects = {
    QStringLiteral("math"),    QStringLiteral("physics"), QStringLiteral("chemistry"),
    QStringLiteral("biology"), QStringLiteral("english"), QStringLiteral("chinese"),
};

// A new type with options to choose from must be added to isChoiceType as well, or its items load
// without the two-option check.
const QStringList QuestionBank::kItemTypes = {
    QStringLiteral("single_choice"), QStringLiteral("multiple_choice"), QStringLiteral("true_false"),
    QStringLiteral("fill_blank"),    QStringLiteral("short_answer"),
};

// The resource paths and code lists are statics built at start-up, so a bank must not itself be a
// static object in another source file, where it could be built before them.
QuestionBank::QuestionBank()
    : QuestionBank(readResource(kItemsResource), QuestionImageStore::fromDirectory(kImagesResource))
{
}

QuestionBank::QuestionBank(const QByteArray &itemsJson, QuestionImageStore images)
    : m_images(std::move(images))
{
    json::DocumentParser parser;
    QList<PaperItemDetail> details;
    try {
        details = PaperItemDetail::listFromJson(parser.parseObject(itemsJson));
    } catch (const json::FormatError &error) {
        throw std::runtime_error(std::string("question bank data is malformed: ") + error.what());
    }
    if (details.empty())
        throw std::runtime_error("question bank data holds no items");
    m_items.reserve(details.size());
    for (qsizetype i = 0; i < details.size(); ++i) {
        try {
            QuestionItem item = checkedItem(details.at(i), m_images);
            if (m_indexById.contains(item.id))
                throw std::runtime_error("duplicate id");
            // The size before the push is the position the item is about to take, 0 for the first.
            // The id must also be read here, ahead of the move that may empty the item.
            m_indexById.insert(item.id, m_items.size());
            m_items.push_back(std::move(item));
        } catch (const std::runtime_error &error) {
            throw std::runtime_error("question bank item " + std::to_string(i) + ": " + error.what());
        }
    }
}

std::optional<QByteArray> QuestionBank::snapshotJson(const QString &itemId) const
{
    const QuestionItem *item = find(itemId);
    if (!item)
        return std::nullopt;
    return questionSnapshotOf(*item).snapshotJson();
}

std::optional<QString> QuestionBank::stemPreview(const QString &itemId) const
{
    const QuestionItem *item = find(itemId);
    if (!item)
        return std::nullopt;
    return stemPreviewText(item->plainStem);
}

const QuestionItem *QuestionBank::find(const QString &itemId) const
{
    const auto found = m_indexById.constFind(itemId);
    return found == m_indexById.constEnd() ? nullptr : &m_items[found.value()];
}

QuestionSearchPage QuestionBank::search(const QuestionSearch &query) const
{
    QuestionSearchPage page;
    // Number of hits to skip: page 2 of 20 skips 20, so hits 20 to 39, counted from zero, fill the
    // page. Callers must pass a page of at least 1 and values small enough not to overflow.
    const qint64 first = (query.page - 1) * query.pageSize;
    for (const QuestionItem &item : m_items) {
        if (!query.subject.isEmpty() && item.subject != query.subject)
            continue;
        // An empty keyword is contained in every string, so it filters nothing out.
        if (!item.plainStem.contains(query.keyword, Qt::CaseInsensitive))
            continue;
        // Here page.total is the zero-based rank of the current hit, so the count must rise only
        // after this test. The scan goes on once the page is full to reach the full total; a page
        // past the end comes back empty with that same total.
        if (page.total >= first && page.items.size() < query.pageSize)
            page.items.append(&item);
        ++page.total;
    }
    return page;
}

} // namespace server
