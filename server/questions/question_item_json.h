#pragma once

namespace json {
class Writer;
}

namespace server {

struct QuestionItem;

// The JSON forms of a question-bank item, each written as one object.

// As displayed or assigned in a room: "type", "stem", "stem_images",
// "options", "stem_latex" (only when the item has one) and "options_latex".
void writeQuestionSnapshot(json::Writer &writer, const QuestionItem &item);
// A search hit: "id", "type", "stem_preview", "stem_images", "subject", "difficulty".
void writePaperItemSummary(json::Writer &writer, const QuestionItem &item);
// The full item: the hit's keys with the whole "stem", plus "options" and the formula sources.
void writePaperItemDetail(json::Writer &writer, const QuestionItem &item);

} // namespace server
