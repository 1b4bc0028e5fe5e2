#include "features/legal/privacy_consent.h"

#include "core/persistence/app_preferences.h"
#include "features/legal/privacy_consent_dialog.h"
#include "ui/when_destroyed.h"

#include <QCoro/QCoroFuture>

QCoro::Task<bool> showPrivacyConsentDialog(QWidget *page, Navigator &navigator)
{
    auto *dialog = new PrivacyConsentDialog(page, navigator);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    // The dialog ends either by being accepted or by going away with its page;
    // both end its life, and its destruction completes the wait.
    auto accepted = std::make_shared<bool>(false);
    const QFuture<void> whenGone = whenDestroyed(dialog);
    QObject::connect(dialog, &QDialog::accepted, [accepted] { *accepted = true; });
    dialog->open();

    co_await whenGone;
    co_return *accepted;
}

QCoro::Task<bool> maybeShowConsentDialog(QWidget *page, Navigator &navigator,
                                         std::shared_ptr<AppPreferences> preferences)
{
    if (preferences->hasConsent())
        co_return true;
    const bool accepted = co_await showPrivacyConsentDialog(page, navigator);
    if (accepted)
        co_await preferences->acceptPrivacyConsent();
    co_return accepted;
}
