#pragma once

#include "ui/theme.h"

class QApplication;

// What the program sets up on its application object before any window: the
// locale, the icon font and the theme. Returns the theme applied.
AppTheme setUpApplication(QApplication &application);

// The program: reads its options, sets itself up, shows the window and runs
// until it closes. Returns the exit code.
int runSorvaly(int argc, char *argv[]);
