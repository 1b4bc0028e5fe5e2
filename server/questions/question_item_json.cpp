/*
 * Writes a bank item as one of three JSON objects into a writer that the caller owns and reads out
 * afterwards. The writer is fed in sequence, so each key must come directly before its value or
 * array. The snapshot and detail forms share the helpers for lists and formulas, which keeps those
 * parts alike.
 */
#include "questions/question_item_json.h"

#include "questions/question_item.h"
#include "questions/stem_text.h"
#include "wire/json/json_write.h"

namespace server {
namespace {

// Writes only the array, so the caller must have written the key. An empty list gives an empty
// array.
void writeTextList(json::Writer &writer, const QStringList &texts)
{
    writer.beginArray();
    for (const QString &text : texts)
        writer.value(text);
    writer.endArray();
}

void writeFormulas(json::Writer &writer, const QuestionItem &item)
{
    // This key is left out when there is no formula, whereas "options_latex" is written even for
    // an empty list.
    if (item.stemLatex)
        writer.key("stem_latex").value(*item.stemLatex);
    writer.key("options_latex");
    writeTextList(writer, item.optionsLatex);
}

} // namespace

void writeQuestionSnapshot(json::Writer &writer, const QuestionItem &item)
{
    // clang-format off
    writer.beginObject()
        .key("type").value(item.type)
        .key("stem").value(item.stem)
        .key("stem_images");
    // clang-format on
    writeTextList(writer, item.stemImages);
    writer.key("options");
    writeTextList(writer, item.options);
    writeFormulas(writer, item);
    writer.endObject();
}

// The preview is cut from plainStem, not stem, so plainStem must be filled beforehand; the default
// limit of 60 characters applies.
void writePaperItemSummary(json::Writer &writer, const QuestionItem &item)
{
    // clang-format off
    writer.beginObject()
        .key("id").value(item.id)
        .key("type").value(item.type)
        .key("stem_preview").value(stemPreviewText(item.plainStem))
        .key("stem_images");
    // clang-format on
    writeTextList(writer, item.stemImages);
    // clang-format off
    writer.key("subject").value(item.subject)
        .key("difficulty").value(item.difficulty)
        .endObject();
    // clang-format on
}

void writePaperItemDetail(json::Writer &writer, const QuestionItem &item)
{
    // clang-format off
    writer.beginObject()
        .key("id").value(item.id)
        .key("type").value(item.type)
        .key("stem").value(item.stem)
        .key("stem_images");
    // clang-format on
    writeTextList(writer, item.stemImages);
    writer.key("options");
    writeTextList(writer, item.options);
    writeFormulas(writer, item);
    // clang-format off
    writer.key("subject").value(item.subject)
        .key("difficulty").value(item.difficulty)
        .endObject();
    // clang-format on
}

} // namespace server
