#pragma once

#include <QList>
#include <QString>

// One part of a question text: prose, or a formula written between $…$
// (inline) or $$…$$ (display).
struct FormulaTextPart
{
    enum class Kind { Prose, InlineFormula, DisplayFormula };
    Kind kind = Kind::Prose;
    QString text; // the prose, or the formula's TeX without its dollar signs

    friend bool operator==(const FormulaTextPart &, const FormulaTextPart &) = default;
};

// Splits text into prose and formulas. \$ is a dollar sign in prose; a dollar
// sign that no other closes, or that encloses nothing but spaces, stays prose.
QList<FormulaTextPart> splitFormulaText(const QString &text);
