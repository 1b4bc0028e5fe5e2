#pragma once

#include "ui/icons.h"
#include "ui/theme.h"

#include <QApplication>

// The application's look, as the program sets it up. For widget tests only
// (header-only: the support library links no widgets).
inline bool applyTestTheme()
{
    applyAppTheme(*qApp, createAppTheme());
    return registerMaterialIconFont();
}
