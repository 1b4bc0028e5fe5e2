/*
 * Asks for privacy consent through a dialog run as a coroutine, and stores the answer only when
 * the user accepted.
 */
#include "features/legal/privacy_consent.h"

#include "core/persistence/app_preferences.h"
#include "features/legal/privacy_consent_dialog.h"
#include "ui/run_dialog.h"

QCoro::Task<bool> showPrivacyConsentDialog(QWidget *page, Navigator &navigator)
{
    // It ends either by being accepted or by going away with its page.
    co_return co_await runDialog(new PrivacyConsentDialog(page, navigator));
}

QCoro::Task<bool> maybeShowConsentDialog(QWidget *page, Navigator &navigator,
                                         std::shared_ptr<AppPreferences> preferences)
{
    if (preferences->hasConsent())
        co_return true;
    // The page may be gone after this await, so only preferences, kept alive by the coroutine's
    // own shared_ptr, is used below.
    const bool accepted = co_await showPrivacyConsentDialog(page, navigator);
    if (accepted)
        co_await preferences->acceptPrivacyConsent();
    co_return accepted;
}
