#include "features/legal/privacy_consent.h"

#include "core/persistence/app_preferences.h"
#include "features/legal/privacy_consent_dialog.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

QCoro::Task<bool> showPrivacyConsentDialog(QWidget *page, Navigator &navigator)
{
    auto *dialog = new PrivacyConsentDialog(page, navigator);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    // The dialog ends either by being accepted or by going away with its page;
    // both end its life, and its destruction completes the wait.
    auto accepted = std::make_shared<bool>(false);
    auto gone = std::make_shared<QPromise<void>>();
    gone->start();
    const QFuture<void> whenGone = gone->future();
    QObject::connect(dialog, &QDialog::accepted, [accepted] { *accepted = true; });
    QObject::connect(dialog, &QObject::destroyed, [gone] { gone->finish(); });
    dialog->open();

    co_await whenGone;
    co_return *accepted;
}

QCoro::Task<> maybeShowConsentDialog(QWidget *page, Navigator &navigator, std::shared_ptr<AppPreferences> preferences)
{
    if (preferences->hasConsent())
        co_return;
    const bool accepted = co_await showPrivacyConsentDialog(page, navigator);
    if (accepted)
        co_await preferences->acceptPrivacyConsent();
}
