#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

class QLabel;
class ProgressSpinner;
class QuestionImageLoader;

// One image of a question stem, loaded from its URL.
//
// Loaded, it is drawn at its own size scaled down (never up, aspect ratio kept)
// to at most 96 logical pixels tall when compact or 220 otherwise and to the
// width it is given, start-aligned, with corners rounded to radius 8. While it
// loads, a box as wide as offered and 72 (compact) or 120 pixels tall holds a
// centred 24 × 24 progress ring; if loading fails, "图片加载失败" in the theme's
// error colour stands in its place.
class QuestionImage : public QWidget
{
    Q_OBJECT

public:
    enum class State { loading, loaded, failed };
    Q_ENUM(State)

    QuestionImage(const QString &url, bool compact, QuestionImageLoader &loader, QWidget *parent = nullptr);

    State state() const { return m_state; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void stateChanged(QuestionImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onLoaded(const QImage &image);
    void onFailed();
    void setState(State state);
    // The image's drawn size when the widget is width pixels wide.
    QSize displayedSize(int width) const;

    int m_maxHeight;
    int m_loadingHeight;
    State m_state = State::loading;
    ProgressSpinner *m_spinner;
    QLabel *m_failure = nullptr;
    QSize m_naturalSize; // logical pixels
    QImage m_image; // reduced to what the tallest drawing needs
    QPixmap m_drawn; // m_image at the current drawn size, with rounded corners
};
