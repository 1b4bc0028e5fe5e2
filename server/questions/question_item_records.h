#pragma once

#include "wire/records/paper_items.h"
#include "wire/records/question_snapshot.h"

namespace server {

struct QuestionItem;

// The records a question-bank item is sent as.

// As displayed or assigned in a room.
QuestionSnapshot questionSnapshotOf(const QuestionItem &item);
// A search hit: the stem as a short plain preview.
PaperItemSummary paperItemSummaryOf(const QuestionItem &item);
// The full item.
PaperItemDetail paperItemDetailOf(const QuestionItem &item);

} // namespace server
