#pragma once

#include <QLabel>

#include <chrono>

// A transient message floating at the bottom of a window, above its content.
// It hides itself after its duration; showing another notice in the same
// window first removes the visible one.
class Notice : public QLabel
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};

    // Shows text (as plain text) at the bottom of context's window.
    static Notice *showIn(QWidget *context, const QString &text, std::chrono::milliseconds duration = defaultDuration);
    // The notice shown in context's window, or nullptr.
    static Notice *current(const QWidget *context);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Notice(const QString &text, QWidget *window);
    void place();
};
