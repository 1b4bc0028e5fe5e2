#pragma once

#include <QWidget>

class Navigator;

// The privacy policy at "/legal/privacy": the heading, the policy version and
// the eight sections, whose bodies can be selected and copied. Its back button
// closes it.
class PrivacyPage : public QWidget
{
    Q_OBJECT

public:
    explicit PrivacyPage(Navigator &navigator, QWidget *parent = nullptr);
};
