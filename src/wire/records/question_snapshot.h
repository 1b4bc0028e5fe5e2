#pragma once

#include <QString>
#include <QStringList>

#include <simdjson.h>

#include <optional>

// A question as shown to the room or assigned to a student. Immutable; the
// factories throw json::FormatError when a key has the wrong JSON kind.
struct QuestionSnapshot
{
    QString itemId; // empty when the source has none
    QString type = QStringLiteral("unknown");
    QString stem;
    QStringList stemImages;
    QStringList options;
    std::optional<QString> stemLatex;
    QStringList optionsLatex;

    bool operator==(const QuestionSnapshot &) const = default;

    // The question's keys read from `snapshot`; the item id is given.
    static QuestionSnapshot fromSnapshotJson(QString itemId, simdjson::dom::object snapshot);
    // A room's current question: "item_id" plus its "snapshot" object when there is one.
    static QuestionSnapshot fromRoomQuestionJson(simdjson::dom::object json);
    // The same while it is shown ("is_visible" true or absent), else none.
    static std::optional<QuestionSnapshot> fromShownRoomQuestionJson(simdjson::dom::object json);
    // A question event payload: its "snapshot" object, else the payload itself.
    static QuestionSnapshot fromWsPayload(simdjson::dom::object payload);
};
