#pragma once

#include "ui/navigator.h"

#include <QString>

class QWidget;

// A page that can only send the user home: an optional top bar with `title`,
// and in its centre `message` above a filled "返回首页" button that replaces
// the stack with "/", and above them, when iconName is given, that Material
// icon in the error colour. Used for unknown locations, missing route
// arguments and classrooms that could not be entered.
QWidget *createReturnHomePage(const QString &message, Navigator &navigator, const QString &title = QString(),
                              const QString &iconName = QString());
