#pragma once

#include "wire/records/paper_items.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class ApiClient;

// A subject of the question bank: the code a search sends and the label shown.
struct QuestionSubject
{
    QString code;
    QString label;
};

// The six subjects in the order the subject dropdown lists them.
const QList<QuestionSubject> &questionSubjects();

// What a hit shows: the loaded detail's stem when it has one, else the preview.
QString preferredStem(const PaperItemSummary &item, const PaperItemDetail *detail);
// The loaded detail's images when it has any, else the preview's.
QStringList preferredImages(const PaperItemSummary &item, const PaperItemDetail *detail);
// The loaded detail's type label, else the hit's.
QString preferredTypeLabel(const PaperItemSummary &item, const PaperItemDetail *detail);

// The question-bank panel's search state, kept apart from its widgets: the
// subject, the hits of the last successful search, the details loaded for them
// in the background, and what failed. A search keeps the previous hits until
// its own arrive; details are keyed by item id, so a late one only reaches a
// hit with the same id. Every search ends, also when the answer cannot be
// decoded: a failed one empties the hits and sets searchError (the client's
// message, or "题库返回的数据无法识别，请稍后重试"); a failed detail sets its
// detailError. Results that arrive after the model is gone are dropped.
class QuestionSearchModel : public QObject
{
    Q_OBJECT

public:
    // apiClient must outlive the model's requests' completion.
    explicit QuestionSearchModel(ApiClient &apiClient, QObject *parent = nullptr);

    const QString &subject() const { return m_subject; }
    // Only stores the code: the next search uses it.
    void setSubject(const QString &code) { m_subject = code; }

    const QList<PaperItemSummary> &results() const { return m_results; }
    bool searching() const { return m_searching; }
    const std::optional<QString> &searchError() const { return m_searchError; }
    // The loaded detail of an item, or nullptr.
    const PaperItemDetail *detailFor(const QString &itemId) const;
    std::optional<QString> detailError(const QString &itemId) const;
    bool loadingDetail(const QString &itemId) const { return m_loadingDetailIds.contains(itemId); }

    // Searches with the keyword trimmed and the current subject; then loads
    // every hit's detail at once, without waiting for them.
    void search(const QString &keyword);

signals:
    // searching, searchError or results moved.
    void searchStateChanged();
    // results were replaced.
    void resultsChanged();
    // An item's detail, detail error or loading state moved.
    void itemChanged(const QString &itemId);

private:
    QCoro::Task<> runSearch(QString keyword, QString subject);
    QCoro::Task<> loadItemDetail(QString itemId);

    ApiClient &m_apiClient;
    QString m_subject;
    QList<PaperItemSummary> m_results;
    QHash<QString, PaperItemDetail> m_details;
    QHash<QString, QString> m_detailErrors;
    QSet<QString> m_loadingDetailIds;
    bool m_searching = false;
    std::optional<QString> m_searchError;
};
