#pragma once

#include "app/theme.h"

#include <QMainWindow>

class AppRouter;

// The root window: titled "Sorvaly", holding the application's one router,
// which starts at "/". It makes the theme's classroom tokens available to
// every page below it.
class SorvalyApp : public QMainWindow
{
    Q_OBJECT

public:
    explicit SorvalyApp(const AppTheme &theme, QWidget *parent = nullptr);

    AppRouter *router() const { return m_router; }

private:
    AppRouter *m_router;
};
