#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <simdjson.h>

// Question-bank records. Immutable; fromJson throws json::FormatError.

// One search hit.
struct PaperItemSummary
{
    QString id;
    QString type = QStringLiteral("unknown");
    QString stemPreview;
    QStringList stemImages;

    static PaperItemSummary fromJson(simdjson::dom::object object);
};

// One page of search results.
struct PaperItemsPage
{
    QList<PaperItemSummary> items;

    static PaperItemsPage fromJson(simdjson::dom::object object);
};

// One full question-bank item.
struct PaperItemDetail
{
    QString type = QStringLiteral("unknown");
    QString stem;
    QStringList stemImages;

    // The Chinese label of the item type, or the type text itself.
    QString typeLabel() const;

    static PaperItemDetail fromJson(simdjson::dom::object object);
};
