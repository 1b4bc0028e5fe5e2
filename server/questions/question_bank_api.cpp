#include "questions/question_bank_api.h"

#include "http/api_router.h"
#include "questions/question_bank.h"

namespace server {

QuestionBankApi::QuestionBankApi(const QuestionBank &bank)
    : m_bank(bank)
{
}

void QuestionBankApi::registerRoutes(ApiRouter &)
{
}

} // namespace server
