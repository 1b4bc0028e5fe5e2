/*
 * Shows a push button whose background and text come from the style sheet, while its icon is
 * painted here from palette colours. The icon is either the button's glyph or, while busy, a
 * progress ring redrawn on each step of an animation. That animation exists only between
 * setBusy(true) and setBusy(false), and showBusyFrame relies on it.
 */
#include "ui/themed_button.h"

#include "ui/icons.h"
#include "ui/progress_spinner.h"

#include <QGuiApplication>
#include <QPainter>

namespace {

// These strings must match the variant values in the style sheet's selectors.
QString variantName(ButtonVariant variant)
{
    switch (variant) {
    case ButtonVariant::filled:
        return QStringLiteral("filled");
    case ButtonVariant::tonal:
        return QStringLiteral("tonal");
    case ButtonVariant::outlined:
        return QStringLiteral("outlined");
    case ButtonVariant::text:
        break;
    }
    return QStringLiteral("text");
}

QColor disabledContent(const QPalette &palette)
{
    // Names the Active group because a disabled button's current group may already be dimmed.
    QColor color = palette.color(QPalette::Active, QPalette::WindowText);
    color.setAlphaF(0.38f);
    return color;
}

} // namespace

ThemedButton::ThemedButton(ButtonVariant variant, const QString &text, const QString &iconName, QWidget *parent)
    : QPushButton(text, parent)
    , m_variant(variant)
    , m_iconName(iconName)
{
    setProperty("variant", variantName(variant));
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab, not taken by a click: the focus state then shows only
    // where the keyboard is, not on the last button clicked.
    setFocusPolicy(Qt::TabFocus);
    if (!m_iconName.isEmpty()) {
        setIconSize(QSize(busyIndicatorSize, busyIndicatorSize));
        showIconGlyph();
    }
}

void ThemedButton::setBusy(bool busy)
{
    // Without this, a second setBusy(true) would start another animation and lose track of the
    // first.
    if (busy == m_busy)
        return;
    m_busy = busy;
    // Ending the busy state enables the button, even if it was disabled beforehand.
    setEnabled(!busy);
    setIconSize(QSize(busyIndicatorSize, busyIndicatorSize));
    if (busy) {
        m_phase = new ProgressPhase(this);
        connect(m_phase, &QVariantAnimation::valueChanged, this, &ThemedButton::showBusyFrame);
        m_phase->start();
        // Draws the first ring at once; m_phase must already be set.
        showBusyFrame();
    } else {
        // Also ends its signals, so no late frame can replace the glyph.
        delete m_phase;
        m_phase = nullptr;
        showIconGlyph();
    }
}

// The palette's colours stand for the theme's: Highlight is the primary colour,
// BrightText the colour on it, WindowText the on-surface colour.
QColor ThemedButton::contentColor() const
{
    switch (m_variant) {
    case ButtonVariant::filled:
        return palette().color(QPalette::Active, QPalette::BrightText);
    case ButtonVariant::tonal:
        return palette().color(QPalette::Active, QPalette::WindowText);
    case ButtonVariant::outlined:
    case ButtonVariant::text:
        break;
    }
    return palette().color(QPalette::Active, QPalette::Highlight);
}

void ThemedButton::showIconGlyph()
{
    if (m_iconName.isEmpty()) {
        // Clears the last ring frame from a button without a glyph.
        setIcon(QIcon());
        return;
    }
    QIcon icon = materialIcon(m_iconName, contentColor(), busyIndicatorSize);
    icon.addPixmap(materialIcon(m_iconName, disabledContent(palette()), busyIndicatorSize).pixmap(busyIndicatorSize),
                   QIcon::Disabled);
    setIcon(icon);
}

void ThemedButton::showBusyFrame()
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // At ratio 2 the pixmap has twice the pixels each way, while painting stays in logical units.
    QPixmap frame(QSize(busyIndicatorSize, busyIndicatorSize) * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    paintProgressRing(painter, QRectF(0, 0, busyIndicatorSize, busyIndicatorSize), disabledContent(palette()),
                      m_phase->phase(), 2.0);
    painter.end();

    QIcon icon;
    icon.addPixmap(frame, QIcon::Normal);
    // A busy button is disabled, so this is the pixmap shown; without it Qt would grey the ring
    // itself.
    icon.addPixmap(frame, QIcon::Disabled);
    setIcon(icon);
}
