/*
 * Stacks the page in one column in which two equal stretches, one above and one below, centre the
 * message and button, while the optional bar stays above the first stretch.
 */
#include "ui/return_home_page.h"

#include "ui/labels.h"
#include "ui/theme.h"
#include "ui/top_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *createReturnHomePage(const QString &message, Navigator &navigator, const QString &title,
                              const QString &iconName)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    if (!title.isEmpty()) {
        // Lets the bar reach the page's edges; a page without a title keeps the layout's default
        // margins.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new TopBar(title, page));
    }
    layout->addStretch(1);
    if (!iconName.isEmpty()) {
        layout->addWidget(iconLabel(iconName, createAppTheme().colors.error, 48, page), 0, Qt::AlignHCenter);
        layout->addSpacing(12);
    }
    // The message may quote the server, so it is never read as markup.
    QLabel *text = plainLabel(message, page);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addSpacing(16);
    auto *home = new QPushButton(QStringLiteral("返回首页"), page);
    home->setProperty("variant", QStringLiteral("filled"));
    // Holds the navigator by reference, so it must outlive the page, whose destruction drops this
    // connection.
    QObject::connect(home, &QPushButton::clicked, page, [&navigator] { navigator.go(QStringLiteral("/")); });
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}
