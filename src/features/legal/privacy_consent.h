#pragma once

#include <QCoroTask>

#include <memory>

class AppPreferences;
class Navigator;
class QWidget;

// Shows the consent dialog over page and returns true once the user accepted.
// Returns false when page goes away first.
QCoro::Task<bool> showPrivacyConsentDialog(QWidget *page, Navigator &navigator);

// Asks for consent unless the current policy version has been accepted, and
// records the acceptance. page must exist when this is called; if it goes
// away while the dialog is open, nothing is recorded. Returns whether consent
// is given once it is done.
QCoro::Task<bool> maybeShowConsentDialog(QWidget *page, Navigator &navigator,
                                         std::shared_ptr<AppPreferences> preferences);
