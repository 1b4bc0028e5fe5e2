/*
 * Builds a QuestionSnapshot from the different JSON shapes that carry a question. fromSnapshotJson
 * reads the question's own keys; the other factories pick the item id and the right object and
 * hand both to it. The id travels separately because it sits beside the snapshot object.
 */
#include "wire/records/question_snapshot.h"

#include "wire/json/json_read.h"

QuestionSnapshot QuestionSnapshot::fromSnapshotJson(QString itemId, simdjson::dom::object snapshot)
{
    const json::ObjectReader reader(snapshot);
    QuestionSnapshot question;
    question.itemId = std::move(itemId);
    question.type = reader.text("type", question.type);
    question.stem = reader.optionalText("stem", "stem_preview").value_or(QString());
    question.stemImages = reader.textList("stem_images");
    question.options = reader.textList("options");
    question.stemLatex = reader.optionalText("stem_latex");
    question.optionsLatex = reader.textList("options_latex");
    return question;
}

QuestionSnapshot QuestionSnapshot::fromRoomQuestionJson(simdjson::dom::object json)
{
    const json::ObjectReader reader(json);
    QString itemId = reader.text("item_id");
    if (const auto snapshot = reader.objectIfAny("snapshot"))
        return fromSnapshotJson(std::move(itemId), *snapshot);
    // Without a snapshot only the id is known, and the other fields keep their defaults, such as
    // type "unknown".
    QuestionSnapshot question;
    question.itemId = std::move(itemId);
    return question;
}

std::optional<QuestionSnapshot> QuestionSnapshot::fromShownRoomQuestionJson(simdjson::dom::object json)
{
    // Visibility is tested first, so a hidden question is never read further and its other keys
    // cannot raise an error.
    if (!json::ObjectReader(json).boolean("is_visible", true))
        return std::nullopt;
    return fromRoomQuestionJson(json);
}

QuestionSnapshot QuestionSnapshot::fromWsPayload(simdjson::dom::object payload)
{
    const json::ObjectReader reader(payload);
    // The id comes from the outer payload in both cases, even when the question's keys come from
    // the nested snapshot.
    return fromSnapshotJson(reader.text("item_id"), reader.objectIfAny("snapshot").value_or(payload));
}
