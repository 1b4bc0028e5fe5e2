/*
 * Lays out the consent dialog: a heading, a short text and two buttons, of which only the accept
 * button ends it. The policy button just pushes a route and leaves the dialog open, so the user
 * can read the policy and then answer.
 */
#include "features/legal/privacy_consent_dialog.h"

#include "ui/navigator.h"
#include "ui/themed_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PrivacyConsentDialog::PrivacyConsentDialog(QWidget *page, Navigator &navigator)
    : CentredDialog(400, page)
{
    const QString title = QStringLiteral("隐私政策更新");
    setWindowTitle(title);
    setObjectName(QStringLiteral("privacyConsentDialog"));
    // Ties the dialog to the page beneath it, so it does not cover the policy page opened from
    // here.
    followContextVisibility();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);

    auto *heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(24);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto *text = new QLabel(QStringLiteral("我们更新了隐私政策。继续使用前请阅读并同意最新版本。"), this);
    text->setWordWrap(true);
    text->setForegroundRole(QPalette::PlaceholderText);
    QFont textFont = text->font();
    textFont.setPixelSize(14);
    text->setFont(textFont);
    layout->addWidget(text);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *viewPolicy = new ThemedButton(ButtonVariant::text, QStringLiteral("查看完整政策"), QString(), this);
    // The navigator is captured by reference and must outlive the dialog.
    connect(viewPolicy, &QPushButton::clicked, this,
            [&navigator] { navigator.push(QStringLiteral("/legal/privacy")); });
    actions->addWidget(viewPolicy);
    auto *accept = new ThemedButton(ButtonVariant::filled, QStringLiteral("同意并继续"), QString(), this);
    accept->setDefault(true);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(accept);
    layout->addLayout(actions);
    // Together with setDefault, this lets Enter accept straight away, without the user first
    // moving to the button.
    accept->setFocus(Qt::OtherFocusReason);
}

// The only way out is to accept.
void PrivacyConsentDialog::reject() {}
