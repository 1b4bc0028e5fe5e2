#include "features/legal/privacy_consent_dialog.h"

#include "ui/navigator.h"
#include "ui/themed_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PrivacyConsentDialog::PrivacyConsentDialog(QWidget *page, Navigator &navigator)
    : QDialog(page, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_page(page)
{
    const QString title = QStringLiteral("隐私政策更新");
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("privacyConsentDialog"));
    setFixedWidth(400);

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
    connect(viewPolicy, &QPushButton::clicked, this,
            [&navigator] { navigator.push(QStringLiteral("/legal/privacy")); });
    actions->addWidget(viewPolicy);
    auto *accept = new ThemedButton(ButtonVariant::filled, QStringLiteral("同意并继续"), QString(), this);
    accept->setDefault(true);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(accept);
    layout->addLayout(actions);

    m_page->installEventFilter(this);
}

// The only way out is to accept.
void PrivacyConsentDialog::reject() {}

// Pages covered by another page are hidden by the router (not spontaneously,
// unlike minimising the window), so the dialog follows them.
bool PrivacyConsentDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && !event->spontaneous()) {
        if (event->type() == QEvent::Hide && isVisible()) {
            m_waitingForPage = true;
            hide();
        } else if (event->type() == QEvent::Show && m_waitingForPage) {
            m_waitingForPage = false;
            show();
        }
    }
    return QDialog::eventFilter(watched, event);
}
