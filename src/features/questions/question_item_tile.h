#pragma once

#include "ui/tap_frame.h"

#include <QString>
#include <QStringList>

#include <optional>

class Chip;
class QLabel;
class QVBoxLayout;
class ProgressSpinner;
class QuestionImageLoader;

// One search hit in the question-bank panel: a rounded card with the type
// chip, an optional hint of where a tap sends the item, a small ring while
// its detail loads, the question's stem and images, and why loading the
// detail failed. The whole card is one tap target (activated()).
class QuestionItemTile : public TapFrame
{
    Q_OBJECT

public:
    // Images are fetched through loader, shared by the tiles of one list.
    QuestionItemTile(QString itemId, QuestionImageLoader *loader, QWidget *parent = nullptr);

    const QString &itemId() const { return m_itemId; }
    QString typeLabel() const;
    QString hint() const;
    const QString &stem() const { return m_stem; }
    const QStringList &images() const { return m_images; }
    bool loading() const;
    std::optional<QString> error() const;
    void setTypeLabel(const QString &label);
    // An empty hint is not shown.
    void setHint(const QString &hint);
    void setLoading(bool loading);
    // Rebuilds the content only when stem or images differ from what it shows.
    void setQuestion(const QString &stem, const QStringList &images);
    void setError(const std::optional<QString> &error);

private:
    QString m_itemId;
    QuestionImageLoader *m_loader;
    Chip *m_typeChip;
    QLabel *m_hint;
    ProgressSpinner *m_spinner;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    QString m_stem;
    QStringList m_images;
    QWidget *m_errorRow;
    QLabel *m_errorText;
};
