#pragma once

class QApplication;

// Marks the control that the keyboard moved the focus to (Tab, Backtab, a
// shortcut) with the property keyboardFocus = true until it loses the focus,
// so that the style sheet shows a focus state only where the keyboard is: not
// on a control that took the focus by itself when the window opened.
// Installed once; later calls do nothing.
void installKeyboardFocusMarker(QApplication &application);
