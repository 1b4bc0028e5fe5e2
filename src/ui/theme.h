#pragma once

#include "ui/classroom_tokens.h"

#include <QColor>
#include <QString>

class QApplication;

// The light Material 3 scheme generated from the seed colour FFEA580C, with the
// surface colour replaced by FFFFFCF8.
struct AppColorScheme
{
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor inverseOnSurface;
    QColor inversePrimary;
    QColor surfaceTint;
};

// Horizontal and vertical inner spacing of a control.
struct ControlPadding
{
    int horizontal;
    int vertical;
};

// The program's one visual theme. The application has a single light theme, so
// there are no theme changes to animate.
struct AppTheme
{
    AppColorScheme colors;
    QColor pageBackground;
    QString fontFamily;

    int topBarTitlePixelSize;
    int topBarTitleWeight;

    double cardRadius;
    double cardBorderOpacity;

    QColor textFieldFill;
    ControlPadding textFieldPadding;
    double textFieldRadius;
    double textFieldFocusedBorderWidth;

    ControlPadding filledButtonPadding;
    int filledButtonMinimumWidth;
    int filledButtonMinimumHeight;
    double filledButtonRadius;

    ControlPadding segmentedButtonPadding;
    double noticeRadius;
    double dividerOpacity;

    ClassroomTokens classroom;
};

AppTheme createAppTheme();

// Maps the font family "Noto Sans SC" used throughout the program onto the
// installed "Noto Sans CJK SC".
void installFontSubstitutions();

// Makes the theme the application's look: palette, default font and style sheet.
void applyAppTheme(QApplication &application, const AppTheme &theme);

// The application style sheet. Besides standard widgets it styles TopBar,
// SegmentedSelector and these dynamic properties:
//   QPushButton  variant = "filled" | "tonal" | "outlined" | "text" | "chip"
//                (a chip also by compact = true | false)
//   QFrame       role    = "card" | "divider"
//   QWidget      role    = "notice"
QString appStyleSheet(const AppTheme &theme);
