/*
 * Blends two sets of theme tokens and finds the set that applies to a widget. A set travels as a
 * dynamic property on a host widget, and a lookup climbs from the asking widget through its
 * parents until it meets one. The lookup hands out a copy, so a widget that keeps it has to ask
 * again after another set is installed.
 */
#include "ui/classroom_tokens.h"

#include <QVariant>
#include <QWidget>

#include <cmath>

namespace {

const char tokensProperty[] = "sorvalyClassroomTokens";

int lerpChannel(int from, int to, double t)
{
    // Rounds to the nearest step and clamps, since t is not limited to 0..1: from 200 to 250 at t
    // = 1.5 gives 275, which becomes 255.
    return qBound(0, int(std::lround(from + (to - from) * t)), 255);
}

QColor lerpColor(const QColor &from, const QColor &to, double t)
{
    return QColor(lerpChannel(from.red(), to.red(), t), lerpChannel(from.green(), to.green(), t),
                  lerpChannel(from.blue(), to.blue(), t), lerpChannel(from.alpha(), to.alpha(), t));
}

} // namespace

ClassroomTokens::ClassroomTokens()
    : ClassroomTokens(QColor::fromRgba(0xFFF5EBE0), QColor::fromRgba(0xFFFFFCF8), QColor::fromRgba(0xFF15803D),
                      QColor::fromRgba(0xFFC2410C), QColor::fromRgba(0xFF78716C), 14.0)
{
}

ClassroomTokens::ClassroomTokens(QColor classroomBackground, QColor surface, QColor success, QColor warning,
                                 QColor muted, double radius)
    : m_classroomBackground(classroomBackground)
    , m_surface(surface)
    , m_success(success)
    , m_warning(warning)
    , m_muted(muted)
    , m_radius(radius)
{
}

ClassroomTokens ClassroomTokens::lerp(const ClassroomTokens *other, double t) const
{
    if (!other)
        return *this;
    // Only the colour channels are clamped. The radius follows t freely, so 14 towards 10 at t =
    // 1.5 gives 8.
    return ClassroomTokens(lerpColor(m_classroomBackground, other->m_classroomBackground, t),
                           lerpColor(m_surface, other->m_surface, t), lerpColor(m_success, other->m_success, t),
                           lerpColor(m_warning, other->m_warning, t), lerpColor(m_muted, other->m_muted, t),
                           m_radius + (other->m_radius - m_radius) * t);
}

void installClassroomTokens(QWidget *host, const ClassroomTokens &tokens)
{
    host->setProperty(tokensProperty, QVariant::fromValue(tokens));
}

ClassroomTokens classroomTokens(const QWidget *context)
{
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        const QVariant value = widget->property(tokensProperty);
        // A widget without the property returns an invalid QVariant, whose type does not match, so
        // the climb goes on. A null context skips the loop and gets the defaults.
        if (value.metaType() == QMetaType::fromType<ClassroomTokens>())
            return value.value<ClassroomTokens>();
    }
    return ClassroomTokens();
}
