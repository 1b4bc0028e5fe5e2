#include "features/home/home_page.h"

#include "app/navigator.h"
#include "ui/icons.h"
#include "ui/top_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("text"));
    return button;
}

} // namespace

HomePage::HomePage(Navigator &navigator, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *topBar = new TopBar(QStringLiteral("Sorvaly"), this);
    auto *privacy = textButton(QStringLiteral("隐私政策"), topBar);
    connect(privacy, &QPushButton::clicked, this,
            [&navigator] { navigator.push(QStringLiteral("/legal/privacy")); });
    topBar->addTrailingWidget(privacy);
    auto *demo = textButton(QStringLiteral("白板 Demo"), topBar);
    connect(demo, &QPushButton::clicked, this,
            [&navigator] { navigator.push(QStringLiteral("/demo/whiteboard")); });
    topBar->addTrailingWidget(demo);
    layout->addWidget(topBar);

    layout->addStretch(1);
    auto *icon = new QLabel(QStringLiteral("school"), this);
    icon->setFont(materialIconFont(48));
    icon->setStyleSheet(QStringLiteral("color: palette(highlight);"));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *heading = new QLabel(QStringLiteral("开始一堂课"), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(24);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    layout->addStretch(2);
}
