#pragma once

#include "ui/pill.h"

#include <QMargins>

#include <functional>

class QLabel;
class ThemedButton;

// A full-width strip that tells something until it is dismissed: an icon,
// the message (plain text) taking the free width and a "知道了" text button
// that runs onDismiss.
class DismissibleBanner : public Pill
{
    Q_OBJECT

public:
    struct Look
    {
        QColor fill;
        QString iconName;
        QColor iconColor;
        int iconSize;
        int textSize;
        QMargins margins;
    };

    DismissibleBanner(const Look &look, const QString &message, std::function<void()> onDismiss,
                      QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    ThemedButton *dismissButton() const { return m_dismiss; }

private:
    QLabel *m_message;
    ThemedButton *m_dismiss;
};
