#include "questions/question_bank.h"

namespace server {

QuestionBank::QuestionBank() = default;

std::optional<QByteArray> QuestionBank::snapshotJson(const QString &) const
{
    return std::nullopt;
}

std::optional<QString> QuestionBank::stemPreview(const QString &) const
{
    return std::nullopt;
}

} // namespace server
