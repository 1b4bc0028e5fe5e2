#pragma once

#include <QWidget>

class Navigator;

// A page that is not built yet: a top bar with the title and a back button
// that closes it, and a short centred message.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    PlaceholderPage(const QString &title, const QString &message, Navigator &navigator,
                    QWidget *parent = nullptr);
};
