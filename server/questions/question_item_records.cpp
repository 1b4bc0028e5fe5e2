/*
 * Copies a question-bank item into the wire records by position, so the order of the values must
 * follow the field order of each record.
 */
#include "questions/question_item_records.h"

#include "questions/question_item.h"
#include "questions/stem_text.h"

namespace server {

QuestionSnapshot questionSnapshotOf(const QuestionItem &item)
{
    return QuestionSnapshot{item.id,      item.type,      item.stem,        item.stemImages,
                            item.options, item.stemLatex, item.optionsLatex};
}

PaperItemSummary paperItemSummaryOf(const QuestionItem &item)
{
    // The preview is cut from plainStem, whose tags are already gone, so markup neither uses up
    // the default 60 characters nor gets split.
    return PaperItemSummary{item.id,         item.type,    stemPreviewText(item.plainStem),
                            item.stemImages, item.subject, item.difficulty};
}

PaperItemDetail paperItemDetailOf(const QuestionItem &item)
{
    return PaperItemDetail{item.id,        item.type,         item.stem,    item.stemImages, item.options,
                           item.stemLatex, item.optionsLatex, item.subject, item.difficulty};
}

} // namespace server
