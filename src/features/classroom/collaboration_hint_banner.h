#pragma once

#include "ui/pill.h"

#include <functional>

class QLabel;
class ThemedButton;

// A full-width warning strip on the teacher's page: an information icon, the
// message (plain text) and a "知道了" button that runs onDismiss.
class CollaborationHintBanner : public Pill
{
    Q_OBJECT

public:
    CollaborationHintBanner(const QString &message, std::function<void()> onDismiss, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    ThemedButton *dismissButton() const { return m_dismiss; }

private:
    QLabel *m_message;
    ThemedButton *m_dismiss;
};
