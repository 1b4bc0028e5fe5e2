#pragma once

#include <QObject>
#include <QString>

// Measures, for MathJax, text it has no glyphs for (Chinese in \text{}), in the
// font the drawing shows it in. Called from the typesetter's script.
class MathJaxTextMeasurer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The advance of text in em.
    Q_INVOKABLE double textWidth(const QString &text, const QString &cssFamily, bool bold, bool italic) const;
};
