/*
 * Lays a page's header out as one fixed-height row of title, stretch and trailing actions, where
 * the stretch keeps the actions at the far end and the back button goes in at index 0, so either
 * can be added first.
 */
#include "ui/top_bar.h"

#include "ui/icons.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TopBar::TopBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_title(new QLabel(title, this))
{
    // A QWidget subclass draws no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(64);
    m_layout->setContentsMargins(16, 8, 12, 8);
    m_layout->setSpacing(8);
    m_title->setObjectName(QStringLiteral("topBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_layout->addWidget(m_title);
    m_layout->addStretch(1);
}

QToolButton *TopBar::addBackButton()
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("topBarBack"));
    button->setIcon(materialIcon(QStringLiteral("arrow_back"), palette().color(QPalette::WindowText)));
    button->setIconSize(QSize(24, 24));
    nameIconControl(button, QStringLiteral("返回"));
    button->setAutoRaise(true);
    m_layout->insertWidget(0, button);
    m_layout->setContentsMargins(4, 8, 12, 8);
    return button;
}

void TopBar::addTrailingWidget(QWidget *action)
{
    action->setParent(this);
    m_layout->addWidget(action);
}

QString TopBar::title() const
{
    return m_title->text();
}
