#pragma once

namespace server {

class ApiRouter;
class QuestionBank;

// The question bank's REST operations: search, item detail and the images.
class QuestionBankApi
{
public:
    explicit QuestionBankApi(const QuestionBank &bank);
    QuestionBankApi(const QuestionBankApi &) = delete;
    QuestionBankApi &operator=(const QuestionBankApi &) = delete;

    // The router must not outlive this object.
    void registerRoutes(ApiRouter &router);

private:
    const QuestionBank &m_bank;
};

} // namespace server
