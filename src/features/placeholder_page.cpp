/*
 * Puts a top bar above one message that fills the rest of the page; the back button pops the
 * navigator, which must outlive the page.
 */
#include "features/placeholder_page.h"

#include "app/navigator.h"
#include "ui/top_bar.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &title, const QString &message, Navigator &navigator,
                                 QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *topBar = new TopBar(title, this);
    connect(topBar->addBackButton(), &QToolButton::clicked, this, [&navigator] { navigator.pop(); });
    layout->addWidget(topBar);

    auto *text = new QLabel(message, this);
    text->setAlignment(Qt::AlignCenter);
    // The caller's message is shown literally, without being read as markup.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text, 1);
}
