/*
 * Turns one set of colours and measures into everything Qt needs to draw the application.
 * createAppTheme fills the values, and applyAppTheme passes them on as font, palette and style
 * sheet. The palette serves widgets without a matching rule and code that reads colours from it,
 * such as the icons of ThemedButton and SegmentedSelector; the sheet serves rules chosen by class
 * name or dynamic property. Both are derived from the same AppTheme, so a colour changed there
 * reaches both.
 */
#include "ui/theme.h"

#include "ui/keyboard_focus.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace {

// Reads 0xAARRGGBB and keeps the alpha byte, which QColor's own constructor from a QRgb ignores.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// A colour in style sheet syntax, opacity included.
QString css(const QColor &color, double opacity = 1.0)
{
    // Opacity scales the colour's own alpha and is rounded to an integer from 0 to 255: an opaque
    // colour at 0.55 gives 140.25 + 0.5, cut to 140. The primary colour 0xFF8E4C32 at full opacity
    // becomes "rgba(142, 76, 50, 255)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(int(color.alpha() * opacity + 0.5));
}

// QString::number drops needless decimals, so 18.0 gives "18px" and 1.5 gives "1.5px".
QString px(double length)
{
    return QString::number(length) + QStringLiteral("px");
}

// Sets each field of the scheme. A field added to AppColorScheme needs a line here too, because a
// default QColor is invalid and would come out of css() as opaque black.
AppColorScheme orangeLightScheme()
{
    AppColorScheme c;
    c.primary = argb(0xFF8E4C32);
    c.onPrimary = argb(0xFFFFFFFF);
    c.primaryContainer = argb(0xFFFFDBCE);
    c.onPrimaryContainer = argb(0xFF71361D);
    c.secondary = argb(0xFF77574B);
    c.onSecondary = argb(0xFFFFFFFF);
    c.secondaryContainer = argb(0xFFFFDBCE);
    c.onSecondaryContainer = argb(0xFF5D4035);
    c.tertiary = argb(0xFF685E30);
    c.onTertiary = argb(0xFFFFFFFF);
    c.tertiaryContainer = argb(0xFFF1E3A8);
    c.onTertiaryContainer = argb(0xFF50471A);
    c.error = argb(0xFFBA1A1A);
    c.onError = argb(0xFFFFFFFF);
    c.errorContainer = argb(0xFFFFDAD6);
    c.onErrorContainer = argb(0xFF93000A);
    c.surface = argb(0xFFFFFCF8); // the generated FFFFF8F6, replaced
    c.onSurface = argb(0xFF231A16);
    c.onSurfaceVariant = argb(0xFF53433E);
    c.surfaceContainerLowest = argb(0xFFFFFFFF);
    c.surfaceContainerLow = argb(0xFFFFF1EC);
    c.surfaceContainer = argb(0xFFFCEAE4);
    c.surfaceContainerHigh = argb(0xFFF7E4DF);
    c.surfaceContainerHighest = argb(0xFFF1DFD9);
    c.outline = argb(0xFF85736D);
    c.outlineVariant = argb(0xFFD8C2BB);
    c.shadow = argb(0xFF000000);
    c.scrim = argb(0xFF000000);
    c.inverseSurface = argb(0xFF392E2A);
    c.inverseOnSurface = argb(0xFFFFEDE7);
    c.inversePrimary = argb(0xFFFFB599);
    c.surfaceTint = argb(0xFF8E4C32);
    return c;
}

// Maps the scheme onto Qt's palette roles. ThemedButton reads Highlight, BrightText and WindowText
// back as its icon colours, and SegmentedSelector reads WindowText, so giving one of these roles
// another colour also recolours icons.
QPalette paletteFor(const AppTheme &theme)
{
    const AppColorScheme &c = theme.colors;
    QPalette palette;
    // setColor without a group writes the Active, Inactive and Disabled groups alike.
    palette.setColor(QPalette::Window, theme.pageBackground);
    palette.setColor(QPalette::WindowText, c.onSurface);
    palette.setColor(QPalette::Base, c.surface);
    palette.setColor(QPalette::AlternateBase, c.surfaceContainerLow);
    palette.setColor(QPalette::Text, c.onSurface);
    palette.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
    palette.setColor(QPalette::Button, c.surfaceContainerLow);
    palette.setColor(QPalette::ButtonText, c.primary);
    palette.setColor(QPalette::BrightText, c.onPrimary);
    palette.setColor(QPalette::Highlight, c.primary);
    palette.setColor(QPalette::HighlightedText, c.onPrimary);
    palette.setColor(QPalette::Link, c.primary);
    palette.setColor(QPalette::LinkVisited, c.secondary);
    palette.setColor(QPalette::ToolTipBase, c.inverseSurface);
    palette.setColor(QPalette::ToolTipText, c.inverseOnSurface);
    palette.setColor(QPalette::Light, c.surfaceContainerLowest);
    palette.setColor(QPalette::Midlight, c.surfaceContainerHigh);
    palette.setColor(QPalette::Mid, c.outlineVariant);
    palette.setColor(QPalette::Dark, c.outline);
    palette.setColor(QPalette::Shadow, c.shadow);

    // Disabled content at 38 % of the on-surface colour, as Material does.
    QColor disabled = c.onSurface;
    // Has to follow the assignments above, which would otherwise overwrite the Disabled group with
    // full-strength colours. Only the three text roles are dimmed; the other roles look the same
    // in a disabled widget.
    disabled.setAlphaF(0.38f);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

} // namespace

// Builds a new value on each call and keeps nothing between calls, so a caller that needs one
// colour, as createReturnHomePage does, can simply call it.
AppTheme createAppTheme()
{
    // The numeric fields start out uninitialised here, so a number added to AppTheme must be
    // assigned below before anything reads it.
    AppTheme theme;
    theme.colors = orangeLightScheme();
    theme.pageBackground = argb(0xFFFFF7ED);
    theme.fontFamily = QStringLiteral("Noto Sans SC");
    theme.topBarTitlePixelSize = 20;
    theme.topBarTitleWeight = 600;
    theme.cardRadius = 18;
    theme.cardBorderOpacity = 0.55;
    theme.textFieldFill = argb(0xFFFFF7ED);
    // ControlPadding lists horizontal first: 16 px at the sides, 14 px above and below. Style
    // sheet padding takes the vertical value first, so the sheet passes the two in reverse order.
    theme.textFieldPadding = {16, 14};
    theme.textFieldRadius = 14;
    theme.textFieldFocusedBorderWidth = 1.5;
    theme.filledButtonPadding = {24, 12};
    // Minimum sizes cover the whole button, padding included; the sheet subtracts the padding
    // before using them.
    theme.filledButtonMinimumWidth = 64;
    theme.filledButtonMinimumHeight = 48;
    theme.filledButtonRadius = 14;
    // Reaches the sheet as 12 - 2 = 10 px vertically and 20 px horizontally.
    theme.segmentedButtonPadding = {20, 12};
    theme.noticeRadius = 12;
    theme.dividerOpacity = 0.45;
    theme.classroom = ClassroomTokens();
    return theme;
}

void installFontSubstitutions()
{
    // Qt turns to the substitute when the requested family is not found. Repeating the call adds
    // no second entry.
    QFont::insertSubstitution(QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans CJK SC"));
}

// Expects an existing application object, whose current font supplies the text size.
void applyAppTheme(QApplication &application, const AppTheme &theme)
{
    installFontSubstitutions();
    QFont font(theme.fontFamily);
    // Only the family changes; the size in points is carried over from the font in use. Without
    // this line the new font would take Qt's default size.
    font.setPointSizeF(application.font().pointSizeF());
    application.setFont(font);
    application.setPalette(paletteFor(theme));
    application.setStyleSheet(appStyleSheet(theme));
    installKeyboardFocusMarker(application);
}

// Joins the rule blocks into one string. Where two matching rules are equally specific, Qt lets
// the later one win, so the order of states within a block decides what a button shows when
// several apply. TopBar and SegmentedSelector are matched by class name as text, so renaming
// either class would silently drop its styling.
QString appStyleSheet(const AppTheme &theme)
{
    const AppColorScheme &c = theme.colors;
    QString sheet;
    // Each arg call fills the lowest-numbered markers still open. Several strings can go in one
    // call, but numbers go in singly, so the sequence of calls has to follow the numbering: three
    // strings fill %1 to %3, the size %4, the weight %5 and the hover tint %6.
    sheet += QStringLiteral("TopBar { background: %1; }"
                            "TopBar QLabel#topBarTitle { color: %2; font-family: \"%3\"; font-size: %4px;"
                            " font-weight: %5; }"
                            "TopBar QToolButton { border: none; border-radius: 20px; padding: 8px; }"
                            "TopBar QToolButton:hover, TopBar QToolButton[keyboardFocus=\"true\"] { background: %6; }")
                 .arg(css(c.surface), css(c.onSurface), theme.fontFamily)
                 .arg(theme.topBarTitlePixelSize)
                 .arg(theme.topBarTitleWeight)
                 .arg(css(c.onSurface, 0.08));

    // Card border and divider use the same colour at different strengths: opacity 0.55 gives alpha
    // 140 and 0.45 gives 115.
    sheet += QStringLiteral("QFrame[role=\"card\"] { background: %1; border: 1px solid %2; border-radius: %3; }"
                            "QFrame[role=\"divider\"] { background: %4; border: none; min-height: 1px;"
                            " max-height: 1px; }"
                            "QWidget[role=\"notice\"] { background: %5; color: %6; border-radius: %7; }")
                 .arg(css(c.surface), css(c.outlineVariant, theme.cardBorderOpacity), px(theme.cardRadius),
                      css(c.outlineVariant, theme.dividerOpacity), css(c.inverseSurface), css(c.inverseOnSurface),
                      px(theme.noticeRadius));

    // %7 occurs twice, so the primary colour fills both the selection background and the focused
    // border. The padding comes out as "14px 16px".
    sheet += QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                            " border-radius: %4; padding: %5px %6px; selection-background-color: %7;"
                            " selection-color: %8; }"
                            "QLineEdit:focus, QPlainTextEdit:focus { border: %9 solid %7; }")
                 .arg(css(theme.textFieldFill), css(c.onSurface), css(c.outlineVariant), px(theme.textFieldRadius))
                 .arg(theme.textFieldPadding.vertical)
                 .arg(theme.textFieldPadding.horizontal)
                 .arg(css(c.primary), css(c.onPrimary), px(theme.textFieldFocusedBorderWidth));

    // Style sheet minimums measure the content without padding, so the width is 64 - 2 * 24 = 16
    // px and the height 48 - 2 * 12 = 24 px. More padding with the same minimums could make these
    // negative. Keyboard focus follows hover and therefore wins over it, and disabled wins over
    // both. The focus colour is %11 although it stands before %9 in the text, because markers are
    // filled by number, not by place.
    sheet += QStringLiteral("QPushButton[variant=\"filled\"] { background: %1; color: %2; border: none;"
                            " border-radius: %3; padding: %4px %5px; min-width: %6px; min-height: %7px; }"
                            "QPushButton[variant=\"filled\"]:hover { background: %8; }"
                            "QPushButton[variant=\"filled\"][keyboardFocus=\"true\"] { background: %11; }"
                            "QPushButton[variant=\"filled\"]:disabled { background: %9; color: %10; }")
                 .arg(css(c.primary), css(c.onPrimary), px(theme.filledButtonRadius))
                 .arg(theme.filledButtonPadding.vertical)
                 .arg(theme.filledButtonPadding.horizontal)
                 .arg(theme.filledButtonMinimumWidth - 2 * theme.filledButtonPadding.horizontal)
                 .arg(theme.filledButtonMinimumHeight - 2 * theme.filledButtonPadding.vertical)
                 .arg(css(c.primary.lighter(110)), css(c.onSurface, 0.12), css(c.onSurface, 0.38))
                 .arg(css(c.primary.darker(130)));

    // At rest only the label shows. Hover and keyboard focus share one tint, the primary colour at
    // 8 %, which is alpha 20.
    sheet += QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; color: %1; border: none;"
                            " border-radius: 20px; padding: 10px 12px; }"
                            "QPushButton[variant=\"text\"]:hover, "
                            "QPushButton[variant=\"text\"][keyboardFocus=\"true\"] { background: %2; }"
                            "QPushButton[variant=\"text\"]:disabled { color: %3; }")
                 .arg(css(c.primary), css(c.primary, 0.08), css(c.onSurface, 0.38));

    // Both variants draw on the same markers for radius, padding, height and disabled colours, so
    // a change to one of those arguments affects both. Qt reads up to two digits after the percent
    // sign, so %10 to %12 are not mistaken for %1 followed by a digit.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"tonal\"] { background: %1; color: %2; border: none;"
                 " border-radius: %3; padding: %4px %5px; min-height: %6px; }"
                 "QPushButton[variant=\"tonal\"]:hover, QPushButton[variant=\"tonal\"][keyboardFocus=\"true\"] { "
                 "background: %7; }"
                 "QPushButton[variant=\"tonal\"]:disabled { background: %8; color: %9; }"
                 "QPushButton[variant=\"outlined\"] { background: transparent; color: %10; border: 1px solid %11;"
                 " border-radius: %3; padding: %4px %5px; min-height: %6px; }"
                 "QPushButton[variant=\"outlined\"]:hover, QPushButton[variant=\"outlined\"][keyboardFocus=\"true\"] { "
                 "background: %12; }"
                 "QPushButton[variant=\"outlined\"]:disabled { color: %9; border-color: %8; }")
                 .arg(css(c.secondaryContainer), css(c.onSecondaryContainer), px(theme.filledButtonRadius))
                 .arg(theme.filledButtonPadding.vertical)
                 .arg(theme.filledButtonPadding.horizontal)
                 .arg(theme.filledButtonMinimumHeight - 2 * theme.filledButtonPadding.vertical)
                 .arg(css(c.secondaryContainer.darker(105)), css(c.onSurface, 0.12), css(c.onSurface, 0.38),
                      css(c.primary), css(c.outline), css(c.primary, 0.08));

    // The checked rule follows hover and focus, so a selected chip keeps its fill under the
    // pointer. The compact rule comes last with equal weight, so its background and text colour
    // hold in every state, disabled included.
    sheet += QStringLiteral("QPushButton[variant=\"chip\"] { background: transparent; color: %1; border: 1px solid %2;"
                            " border-radius: 8px; padding: 6px 12px; }"
                            "QPushButton[variant=\"chip\"]:hover, "
                            "QPushButton[variant=\"chip\"][keyboardFocus=\"true\"] { background: %3; }"
                            "QPushButton[variant=\"chip\"]:checked { background: %4; color: %5; border-color: %4; }"
                            "QPushButton[variant=\"chip\"]:disabled { color: %6; }"
                            "QPushButton[variant=\"chip\"][compact=\"true\"] { background: %4; color: %5; border: none;"
                            " border-radius: 6px; padding: 2px 8px; font-size: 12px; }")
                 .arg(css(c.onSurfaceVariant), css(c.outlineVariant), css(c.onSurface, 0.08), css(c.secondaryContainer),
                      css(c.onSecondaryContainer), css(c.onSurface, 0.38));

    // Segments: 20 px by 12 px inside, joined into one rounded outline.
    sheet += QStringLiteral("SegmentedSelector QToolButton { background: transparent; color: %1; border: 1px solid %2;"
                            " padding: %3px %4px; font-weight: 500; }"
                            "SegmentedSelector QToolButton:hover, SegmentedSelector "
                            "QToolButton[keyboardFocus=\"true\"] { background: %5; }"
                            "SegmentedSelector QToolButton:checked { background: %6; color: %7; }"
                            "SegmentedSelector QToolButton:checked[keyboardFocus=\"true\"] { background: %10; }"
                            "SegmentedSelector QToolButton:disabled { color: %8; border-color: %9; }"
                            "SegmentedSelector QToolButton[segment=\"first\"] { border-top-left-radius: 20px;"
                            " border-bottom-left-radius: 20px; }"
                            "SegmentedSelector QToolButton[segment=\"last\"] { border-left: none;"
                            " border-top-right-radius: 20px; border-bottom-right-radius: 20px; }"
                            "SegmentedSelector QToolButton[segment=\"middle\"] { border-left: none; }"
                            "SegmentedSelector QToolButton[segment=\"only\"] { border-radius: 20px; }")
                 .arg(css(c.onSurface), css(c.outline))
                 .arg(theme.segmentedButtonPadding.vertical - 2)
                 .arg(theme.segmentedButtonPadding.horizontal)
                 .arg(css(c.onSurface, 0.08), css(c.secondaryContainer), css(c.onSecondaryContainer),
                      css(c.onSurface, 0.38), css(c.onSurface, 0.12))
                 .arg(css(c.secondaryContainer.darker(112)));

    // Scrolling pages show the page background through their viewport.
    sheet += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    // Every marker has been filled by now, so the text can go straight to setStyleSheet.
    return sheet;
}
