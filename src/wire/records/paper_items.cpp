/*
 * Reads question-bank search hits, result pages and full items from JSON, and maps item type codes
 * to Chinese labels. A page builds its entries through PaperItemSummary::fromJson and catches
 * nothing, so one hit that throws abandons the whole page. Values passed to the reader's discard
 * calls end up in no field.
 */
#include "wire/records/paper_items.h"

#include "wire/json/json_read.h"

#include <QHash>

PaperItemSummary PaperItemSummary::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    PaperItemSummary item;
    item.id = reader.requiredText("id");
    item.type = reader.text("type", item.type);
    item.stemPreview = reader.text("stem_preview");
    item.stemImages = reader.textList("stem_images");
    reader.discardText("subject");
    reader.discardInteger("difficulty");
    return item;
}

PaperItemsPage PaperItemsPage::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    PaperItemsPage page;
    for (const simdjson::dom::object item : reader.objectList("items"))
        page.items.append(PaperItemSummary::fromJson(item));
    reader.discardInteger("page");
    reader.discardInteger("page_size");
    reader.discardInteger("total");
    return page;
}

QString paperItemTypeLabel(const QString &type)
{
    // Built once, on the first call, and shared by later ones.
    static const QHash<QString, QString> labels{
        {QStringLiteral("single_choice"), QStringLiteral("单选")},
        {QStringLiteral("multiple_choice"), QStringLiteral("多选")},
        {QStringLiteral("true_false"), QStringLiteral("判断")},
        {QStringLiteral("fill_blank"), QStringLiteral("填空")},
        {QStringLiteral("short_answer"), QStringLiteral("简答")},
    };
    // The type is both key and fallback: "true_false" gives "判断", while "unknown", which has no
    // entry, comes back as it is.
    return labels.value(type, type);
}

PaperItemDetail PaperItemDetail::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    PaperItemDetail item;
    reader.discardRequiredText("id");
    item.type = reader.text("type", item.type);
    // PaperItemDetail has no optional stem, so finding no text under these keys ends as an empty
    // string.
    item.stem = reader.optionalText("stem", "stem_preview").value_or(QString());
    item.stemImages = reader.textList("stem_images");
    reader.discardTextList("options");
    reader.discardText("subject");
    reader.discardInteger("difficulty");
    return item;
}
