#pragma once

#include <QHttpServerResponse>
#include <QString>

class QHttpServerRequest;

namespace server {

class ApiRouter;
class QuestionBank;

// The question bank's REST operations: search, item detail and the images,
// served directly or through the image proxy for internal object-store URLs.
class QuestionBankApi
{
public:
    explicit QuestionBankApi(const QuestionBank &bank);
    QuestionBankApi(const QuestionBankApi &) = delete;
    QuestionBankApi &operator=(const QuestionBankApi &) = delete;

    // The router must not outlive this object.
    void registerRoutes(ApiRouter &router);

private:
    QHttpServerResponse searchPaperItems(const QHttpServerRequest &request) const;
    QHttpServerResponse paperItemDetail(const QString &itemId) const;
    QHttpServerResponse image(const QString &key) const;
    QHttpServerResponse proxiedImage(const QHttpServerRequest &request) const;

    const QuestionBank &m_bank;
};

} // namespace server
