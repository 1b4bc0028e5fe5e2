#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <simdjson.h>

#include <optional>

namespace json {
class Writer;
}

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
    QString subject;
    qint64 difficulty = 0;

    bool operator==(const PaperItemSummary &) const = default;

    QString typeLabel() const { return paperItemTypeLabel(type); }

    static PaperItemSummary fromJson(simdjson::dom::object object);
    // "id", "type", "stem_preview", "stem_images", "subject", "difficulty".
    void writeTo(json::Writer &writer) const;
};

// One page of search results.
struct PaperItemsPage
{
    QList<PaperItemSummary> items;
    qint64 page = 1;
    qint64 pageSize = 0;
    qint64 total = 0;

    bool operator==(const PaperItemsPage &) const = default;

    static PaperItemsPage fromJson(simdjson::dom::object object);
    QByteArray toJson() const;
};

// One full question-bank item.
struct PaperItemDetail
{
    QString id;
    QString type = QStringLiteral("unknown");
    QString stem;
    QStringList stemImages;
    QStringList options;
    std::optional<QString> stemLatex;
    QStringList optionsLatex;
    QString subject;
    qint64 difficulty = 0;

    bool operator==(const PaperItemDetail &) const = default;

    QString typeLabel() const { return paperItemTypeLabel(type); }

    static PaperItemDetail fromJson(simdjson::dom::object object);
    // Every element of an {"items":[…]} list of full items (the server's
    // question bank is kept so); each must be an object.
    static QList<PaperItemDetail> listFromJson(simdjson::dom::object object);
    // "id", the keys of a question snapshot, "subject", "difficulty".
    QByteArray toJson() const;
};
