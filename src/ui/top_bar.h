#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The bar at the top of a page: an optional back button and the title at the
// start, actions at the end. The application style sheet gives it its colours.
class TopBar : public QWidget
{
    Q_OBJECT

public:
    explicit TopBar(const QString &title, QWidget *parent = nullptr);

    // Adds the back button before the title and returns it for the page to connect.
    QToolButton *addBackButton();
    // Adds a widget at the end of the bar, after the ones added before.
    void addTrailingWidget(QWidget *action);

    QString title() const;

private:
    QHBoxLayout *m_layout;
    QLabel *m_title;
};
