#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

class QGraphicsOpacityEffect;
class QLabel;

// Shows one of its pages and takes the size of that page alone. Switching
// pages while shown fades the old page out over the new one and moves the
// height to the new page's over the same duration.
class CrossFadeStack : public QWidget
{
    Q_OBJECT

public:
    explicit CrossFadeStack(QWidget *parent = nullptr);

    void addPage(QWidget *page);
    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }
    QWidget *currentPage() const { return m_pages.value(m_current); }
    void setDuration(std::chrono::milliseconds duration);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int targetHeight(int width) const;
    void placeCurrentPage();
    void onProgress(double t);

    QList<QWidget *> m_pages;
    int m_current = -1;
    QLabel *m_fadingSnapshot;
    QGraphicsOpacityEffect *m_fade;
    QVariantAnimation m_transition;
    int m_startHeight = 0;
};
