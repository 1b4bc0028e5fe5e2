/*
 * Converts question-bank records between JSON and Qt value types: search hits, pages of hits and
 * full items. A page reads and writes its hits through the summary's own methods, while a full
 * item hands its question keys to QuestionSnapshot in both directions, so the two records share
 * one set of keys and fallbacks. Within an item, the id is the one key read as required.
 */
#include "wire/records/paper_items.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/question_snapshot.h"
#include "wire/records/room_keys.h"

#include <QHash>

PaperItemSummary PaperItemSummary::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    PaperItemSummary item;
    item.id = reader.requiredText(room_key::id);
    // The member's own initial value is passed as the fallback, so the default is stated in the
    // struct alone; difficulty below works the same way.
    item.type = reader.text(room_key::type, item.type);
    item.stemPreview = reader.text(room_key::stemPreview);
    item.stemImages = reader.textList(room_key::stemImages);
    item.subject = reader.text(room_key::subject);
    item.difficulty = reader.integer(room_key::difficulty, item.difficulty);
    return item;
}

void PaperItemSummary::writeTo(json::Writer &writer) const
{
    // clang-format off
    writer.beginObject()
        .key(room_key::id).value(id)
        .key(room_key::type).value(type)
        .key(room_key::stemPreview).value(stemPreview)
        .key(room_key::stemImages);
    // clang-format on
    writer.value(stemImages);
    writer.key(room_key::subject).value(subject).key(room_key::difficulty).value(difficulty).endObject();
}

PaperItemsPage PaperItemsPage::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    PaperItemsPage page;
    for (const simdjson::dom::object item : reader.objectList(room_key::items))
        page.items.append(PaperItemSummary::fromJson(item));
    // The total is taken as sent and is not checked against the number of items, since a page may
    // hold only part of the hits.
    page.page = reader.integer(room_key::page, page.page);
    page.pageSize = reader.integer(room_key::pageSize, page.pageSize);
    page.total = reader.integer(room_key::total, page.total);
    return page;
}

QByteArray PaperItemsPage::toJson() const
{
    json::Writer writer;
    writer.beginObject().key(room_key::items).beginArray();
    for (const PaperItemSummary &item : items)
        item.writeTo(writer);
    // clang-format off
    writer.endArray()
        .key(room_key::page).value(page)
        .key(room_key::pageSize).value(pageSize)
        .key(room_key::total).value(total)
        .endObject();
    // clang-format on
    return writer.toByteArray();
}

QString paperItemTypeLabel(const QString &type)
{
    // Built once, on the first call. The second argument of value() is the fallback: "true_false"
    // gives "判断", while a type not listed, such as "unknown", comes back unchanged.
    static const QHash<QString, QString> labels{
        {QStringLiteral("single_choice"), QStringLiteral("单选")},
        {QStringLiteral("multiple_choice"), QStringLiteral("多选")},
        {QStringLiteral("true_false"), QStringLiteral("判断")},
        {QStringLiteral("fill_blank"), QStringLiteral("填空")},
        {QStringLiteral("short_answer"), QStringLiteral("简答")},
    };
    return labels.value(type, type);
}

PaperItemDetail PaperItemDetail::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    PaperItemDetail item;
    item.id = reader.requiredText(room_key::id);
    // The question keys lie flat beside the id, so the item object itself is read as the snapshot.
    // The snapshot's item id stays empty because item.id already holds it.
    const QuestionSnapshot snapshot = QuestionSnapshot::fromSnapshotJson(QString(), object);
    item.type = snapshot.type;
    item.stem = snapshot.stem;
    item.stemImages = snapshot.stemImages;
    item.options = snapshot.options;
    item.stemLatex = snapshot.stemLatex;
    item.optionsLatex = snapshot.optionsLatex;
    item.subject = reader.text(room_key::subject);
    item.difficulty = reader.integer(room_key::difficulty, item.difficulty);
    return item;
}

QList<PaperItemDetail> PaperItemDetail::listFromJson(simdjson::dom::object object)
{
    QList<PaperItemDetail> items;
    // An element that fails to read, for instance one without an id, throws out of the loop and no
    // partial list is returned.
    for (const simdjson::dom::object item : json::ObjectReader(object).objectList(room_key::items))
        items.append(fromJson(item));
    return items;
}

QByteArray PaperItemDetail::toJson() const
{
    // Filled by position, so the order must follow the member declarations of QuestionSnapshot.
    // Swapping stemImages and options would still compile, as both are string lists.
    const QuestionSnapshot snapshot{QString(), type, stem, stemImages, options, stemLatex, optionsLatex};
    json::Writer writer;
    writer.beginObject().key(room_key::id).value(id);
    // Writes keys without braces into the object opened above; writeSnapshotTo would start a
    // second object here.
    snapshot.writeSnapshotKeysTo(writer);
    writer.key(room_key::subject).value(subject).key(room_key::difficulty).value(difficulty).endObject();
    return writer.toByteArray();
}
