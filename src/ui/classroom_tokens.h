#pragma once

#include <QColor>
#include <QMetaType>

class QWidget;

// The named colours of connection states and classroom backgrounds, carried by
// the application theme. An immutable value.
class ClassroomTokens
{
public:
    // The values the application theme installs.
    ClassroomTokens();
    ClassroomTokens(QColor classroomBackground, QColor surface, QColor success, QColor warning, QColor muted,
                    double radius);

    // Background of the classroom pages' board areas.
    QColor classroomBackground() const { return m_classroomBackground; }
    // Equal to the theme's surface colour.
    QColor surface() const { return m_surface; }
    // Connected and restored states.
    QColor success() const { return m_success; }
    // Connecting, reconnecting and interrupted states; the collaboration hint.
    QColor warning() const { return m_warning; }
    // The disconnected state.
    QColor muted() const { return m_muted; }
    // Equal to the corner radius of text fields and buttons.
    double radius() const { return m_radius; }

    // The value a fraction t of the way to other; this value unchanged without other.
    ClassroomTokens lerp(const ClassroomTokens *other, double t) const;

    bool operator==(const ClassroomTokens &) const = default;

private:
    QColor m_classroomBackground;
    QColor m_surface;
    QColor m_success;
    QColor m_warning;
    QColor m_muted;
    double m_radius;
};

Q_DECLARE_METATYPE(ClassroomTokens)

// Makes tokens available to the widgets below host (the root window holds the theme's).
void installClassroomTokens(QWidget *host, const ClassroomTokens &tokens);

// The tokens of the theme that context is shown in: those installed on the
// nearest widget up its parent chain, or the defaults when there are none.
ClassroomTokens classroomTokens(const QWidget *context);
