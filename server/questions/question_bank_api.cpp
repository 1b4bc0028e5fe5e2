/*
 * Answers the question bank's HTTP requests by reading parameters, asking the bank and turning the
 * result into a response. registerRoutes binds four GET patterns to lambdas that call the private
 * handlers on this object. Search parameters are checked before the bank is asked, since its
 * search does no range checks of its own. A refused request leaves its handler as a thrown
 * HttpError: bad request for a faulty parameter, not found for an unknown item or image. The proxy
 * route turns a URL into a key and then shares the direct image route's answer.
 */
#include "questions/question_bank_api.h"

#include "http/api_error.h"
#include "http/api_router.h"
#include "questions/question_bank.h"
#include "questions/question_item_records.h"
#include "wire/records/room_keys.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace server {
namespace {

using Method = QHttpServerRequest::Method;

constexpr qint64 kDefaultPageSize = 20;
// The refusal text in searchPaperItems spells out this limit as 50, so change both together.
constexpr qint64 kMaxPageSize = 50;
// Far beyond any real bank; keeps the offset arithmetic small.
constexpr qint64 kMaxPage = 100000;

ApiError itemNotFound()
{
    return {StatusCode::NotFound, QStringLiteral("NOT_FOUND"), QStringLiteral("题目不存在")};
}

ApiError imageNotFound()
{
    return {StatusCode::NotFound, QStringLiteral("NOT_FOUND"), QStringLiteral("图片不存在")};
}

// A query parameter holding a whole number in [minimum, maximum]; the fallback
// when the parameter is absent. Anything else refuses the request.
qint64 boundedParameter(const QUrlQuery &query, const QString &name, qint64 fallback, qint64 minimum, qint64 maximum,
                        const QString &refusal)
{
    // Nine digits at most means the largest value is 999999999, so toLongLong below cannot
    // overflow. A sign, a decimal point or an empty value does not match.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    // Absent and empty differ: with no "page" the fallback applies, while "page=" goes on to the
    // pattern and is refused.
    if (!query.hasQueryItem(name))
        return fallback;
    const QStringList values = query.allQueryItemValues(name, QUrl::FullyDecoded);
    if (values.size() != 1 || !digits.match(values.first()).hasMatch())
        throw HttpError(ApiError::badRequest(refusal));
    const qint64 value = values.first().toLongLong();
    if (value < minimum || value > maximum)
        throw HttpError(ApiError::badRequest(refusal));
    return value;
}

// Gives an empty string when the parameter is absent or blank, which the search takes as no
// filter. A repeated parameter yields its first value, unlike the numbers above, where a repeat is
// refused.
QString textParameter(const QUrlQuery &query, const QString &name)
{
    return query.queryItemValue(name, QUrl::FullyDecoded).trimmed();
}

} // namespace

QuestionBankApi::QuestionBankApi(const QuestionBank &bank)
    : m_bank(bank)
{
}

void QuestionBankApi::registerRoutes(ApiRouter &router)
{
    router.add(Method::Get, QStringLiteral("/api/v0/tobrin/paper-items"),
               [this](const QStringList &, const QHttpServerRequest &request) { return searchPaperItems(request); });
    router.add(
        Method::Get, QStringLiteral("/api/v0/tobrin/paper-items/{}"),
        [this](const QStringList &arguments, const QHttpServerRequest &) { return paperItemDetail(arguments.at(0)); });
    router.add(Method::Get, QStringLiteral("/api/v0/tobrin/image-proxy"),
               [this](const QStringList &, const QHttpServerRequest &request) { return proxiedImage(request); });
    const QString imagePath = QuestionImageStore::kServerPathPrefix + QuestionImageStore::kKeyPrefix;
    router.add(Method::Get, imagePath + QStringLiteral("{}"),
               [this](const QStringList &arguments, const QHttpServerRequest &) {
                   // The route captures only what follows the key prefix, so the prefix is put
                   // back to form the full key the store looks up.
                   return image(QuestionImageStore::kKeyPrefix + arguments.at(0));
               });
}

QHttpServerResponse QuestionBankApi::searchPaperItems(const QHttpServerRequest &request) const
{
    const QUrlQuery query(request.url());
    QuestionSearch search;
    search.subject = textParameter(query, QLatin1String(room_key::subject));
    // An empty subject means all subjects and is not in the list, so it must be let through before
    // the lookup.
    if (!search.subject.isEmpty() && !QuestionBank::kSubjects.contains(search.subject))
        throw HttpError(ApiError::badRequest(QStringLiteral("学科不正确")));
    search.keyword = textParameter(query, QLatin1String(room_key::keyword));
    // With both limits applied, the largest offset the bank's search computes is 99999 * 50 =
    // 4999950.
    search.page = boundedParameter(query, QLatin1String(room_key::page), 1, 1, kMaxPage, QStringLiteral("页码不正确"));
    search.pageSize = boundedParameter(query, QLatin1String(room_key::pageSize), kDefaultPageSize, 1, kMaxPageSize,
                                       QStringLiteral("每页数量应在 1 到 50 之间"));

    const QuestionSearchPage found = m_bank.search(search);
    PaperItemsPage page;
    for (const QuestionItem *item : found.items)
        page.items.append(paperItemSummaryOf(*item));
    page.page = search.page;
    page.pageSize = search.pageSize;
    page.total = found.total;
    return jsonResponse(page.toJson());
}

QHttpServerResponse QuestionBankApi::paperItemDetail(const QString &itemId) const
{
    const QuestionItem *item = m_bank.find(itemId);
    if (!item)
        throw HttpError(itemNotFound());
    return jsonResponse(paperItemDetailOf(*item).toJson());
}

QHttpServerResponse QuestionBankApi::image(const QString &key) const
{
    const QuestionImage *found = m_bank.images().find(key);
    if (!found)
        throw HttpError(imageNotFound());
    QHttpServerResponse response(found->contentType, found->bytes);
    response.setHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    // The images are part of the server build and never change under a key.
    response.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("public, max-age=86400"));
    return response;
}

QHttpServerResponse QuestionBankApi::proxiedImage(const QHttpServerRequest &request) const
{
    // Only keys of the server's own store are served: the URL is parsed and
    // matched exactly, never fetched, so nothing else can be reached through here.
    const QStringList urls = QUrlQuery(request.url()).allQueryItemValues(QStringLiteral("url"), QUrl::FullyDecoded);
    // A missing url and a repeated one are both bad requests; a single url that names no stored
    // key is answered as not found instead.
    if (urls.size() != 1)
        throw HttpError(ApiError::badRequest(QStringLiteral("缺少图片地址")));
    const std::optional<QString> key = m_bank.images().keyOfObjectUrl(urls.first());
    if (!key)
        throw HttpError(imageNotFound());
    return image(*key);
}

} // namespace server
