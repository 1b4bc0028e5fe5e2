#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <simdjson.h>

// Question-bank records. Immutable; fromJson throws json::FormatError.

// The Chinese label of a question-bank item type, or the type text itself.
QString paperItemTypeLabel(const QString &type);

// One search hit.
struct PaperItemSummary
{
    QString id;
    QString type = QStringLiteral("unknown");
    QString stemPreview;
    QStringList stemImages;

    QString typeLabel() const { return paperItemTypeLabel(type); }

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

    QString typeLabel() const { return paperItemTypeLabel(type); }

    static PaperItemDetail fromJson(simdjson::dom::object object);
};
