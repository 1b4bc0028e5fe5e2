#pragma once

#include "app/navigator.h"

#include <QString>

class QWidget;

// A page that can only send the user home: an optional top bar with `title`,
// and in its centre `message` above a filled "返回首页" button that replaces
// the stack with "/". Used for unknown locations and missing route arguments.
QWidget *createReturnHomePage(const QString &message, Navigator &navigator, const QString &title = QString());
