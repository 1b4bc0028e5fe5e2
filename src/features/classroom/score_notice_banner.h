#pragma once

#include "ui/pill.h"

#include <functional>

class QLabel;
class ThemedButton;

// The strip that tells a student about a new score: a grade icon, the notice
// (plain text) and "知道了", which runs onDismiss.
class ScoreNoticeBanner : public Pill
{
    Q_OBJECT

public:
    explicit ScoreNoticeBanner(std::function<void()> onDismiss, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    ThemedButton *dismissButton() const { return m_dismiss; }

private:
    QLabel *m_text;
    ThemedButton *m_dismiss;
};
