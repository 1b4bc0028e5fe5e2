/*
 * Runs question-bank searches in coroutines and keeps their outcome for the widgets to read. A
 * search drops the loaded details and errors, awaits the page of hits, then starts one detail
 * request per hit. Details, errors and loading marks are keyed by item id, and signals go out
 * after the state they announce has changed, so a listener can read the model straight away.
 */
#include "features/questions/question_search_model.h"

#include "core/detached_task.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"

#include <QPointer>

namespace {

const QString kUnreadableAnswer = QStringLiteral("题库返回的数据无法识别，请稍后重试");

} // namespace

const QList<QuestionSubject> &questionSubjects()
{
    // Must not be empty: the constructor takes the first entry, "math", as the starting subject.
    static const QList<QuestionSubject> subjects{
        {QStringLiteral("math"), QStringLiteral("数学")},      {QStringLiteral("physics"), QStringLiteral("物理")},
        {QStringLiteral("chemistry"), QStringLiteral("化学")}, {QStringLiteral("biology"), QStringLiteral("生物")},
        {QStringLiteral("english"), QStringLiteral("英语")},   {QStringLiteral("chinese"), QStringLiteral("语文")},
    };
    return subjects;
}

QString preferredStem(const PaperItemSummary &item, const PaperItemDetail *detail)
{
    // Each field falls back on its own: a detail with images but an empty stem gives the preview's
    // stem beside the detail's images.
    return detail && !detail->stem.isEmpty() ? detail->stem : item.stemPreview;
}

QStringList preferredImages(const PaperItemSummary &item, const PaperItemDetail *detail)
{
    return detail && !detail->stemImages.isEmpty() ? detail->stemImages : item.stemImages;
}

QString preferredTypeLabel(const PaperItemSummary &item, const PaperItemDetail *detail)
{
    // No emptiness test here, unlike the stem and images: a loaded detail decides the label even
    // if it is blank.
    return detail ? detail->typeLabel() : item.typeLabel();
}

QuestionSearchModel::QuestionSearchModel(ApiClient &apiClient, QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
    , m_subject(questionSubjects().first().code)
{
}

// The pointer leads into m_details, so use it at once; a later insert or a new search can
// invalidate it.
const PaperItemDetail *QuestionSearchModel::detailFor(const QString &itemId) const
{
    const auto found = m_details.constFind(itemId);
    return found == m_details.constEnd() ? nullptr : &found.value();
}

std::optional<QString> QuestionSearchModel::detailError(const QString &itemId) const
{
    const auto found = m_detailErrors.constFind(itemId);
    return found == m_detailErrors.constEnd() ? std::nullopt : std::optional<QString>(found.value());
}

void QuestionSearchModel::search(const QString &keyword)
{
    // The previous hits stay on screen; what was loaded for them goes at once.
    QSet<QString> touched(m_loadingDetailIds);
    for (auto it = m_details.keyBegin(); it != m_details.keyEnd(); ++it)
        touched.insert(*it);
    for (auto it = m_detailErrors.keyBegin(); it != m_detailErrors.keyEnd(); ++it)
        touched.insert(*it);
    m_searching = true;
    m_searchError.reset();
    m_details.clear();
    m_detailErrors.clear();
    m_loadingDetailIds.clear();
    emit searchStateChanged();
    for (const QString &itemId : touched)
        emit itemChanged(itemId);
    startDetached(runSearch(keyword.trimmed(), m_subject));
}

// Takes its strings by value because the coroutine outlives the caller's arguments.
QCoro::Task<> QuestionSearchModel::runSearch(QString keyword, QString subject)
{
    // The model may be destroyed during the await, so the outcome stays in locals and members are
    // touched only after this pointer is checked.
    const QPointer<QuestionSearchModel> self(this);
    std::optional<PaperItemsPage> page;
    std::optional<QString> failure;
    try {
        page = co_await m_apiClient.searchPaperItems(keyword, subject);
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        // The client's other failure: an answer it cannot decode.
        failure = kUnreadableAnswer;
    }
    if (!self)
        co_return;
    m_searching = false;
    m_searchError = failure;
    m_results = page ? page->items : QList<PaperItemSummary>();
    emit resultsChanged();
    emit searchStateChanged();
    if (m_searchError)
        co_return;
    for (const PaperItemSummary &hit : std::as_const(m_results))
        startDetached(loadItemDetail(hit.id));
}

QCoro::Task<> QuestionSearchModel::loadItemDetail(QString itemId)
{
    if (m_details.contains(itemId) || m_loadingDetailIds.contains(itemId))
        co_return;
    // Marked before the await, so a second hit with the same id returns at the check above instead
    // of sending another request.
    m_loadingDetailIds.insert(itemId);
    m_detailErrors.remove(itemId);
    emit itemChanged(itemId);

    const QPointer<QuestionSearchModel> self(this);
    std::optional<PaperItemDetail> detail;
    QString failure;
    try {
        detail = co_await m_apiClient.getPaperItemDetail(itemId);
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        failure = QStringLiteral("题目详情加载失败");
    }
    if (!self)
        co_return;
    if (detail)
        m_details.insert(itemId, *detail);
    else
        m_detailErrors.insert(itemId, failure);
    // Unmarked only once the detail or error is stored, so listeners never find the item idle
    // without an outcome.
    m_loadingDetailIds.remove(itemId);
    emit itemChanged(itemId);
}
