/*
 * Scans the text once from left to right, gathering prose until a dollar sign opens a formula that
 * really closes, and then emits the prose and the formula in their order.
 */
#include "formula/formula_text.h"

namespace {

// Where the formula opened at from (its delimiter of length width) closes, or -1.
qsizetype closingDelimiter(const QString &text, qsizetype from, qsizetype width)
{
    const QString delimiter(width, u'$');
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++i; // an escaped character, \$ among them, never closes
            continue;
        }
        // For a single sign the first unescaped one closes, so "$a$$b$" gives the two inline
        // formulas a and b.
        if (text.mid(i, width) == delimiter)
            return i;
    }
    return -1;
}

// Empty prose is dropped and neighbouring prose joined, so two prose parts never stand side by
// side.
void appendProse(QList<FormulaTextPart> &parts, const QString &prose)
{
    if (prose.isEmpty())
        return;
    if (!parts.isEmpty() && parts.last().kind == FormulaTextPart::Kind::Prose)
        parts.last().text += prose;
    else
        parts.append({FormulaTextPart::Kind::Prose, prose});
}

} // namespace

QList<FormulaTextPart> splitFormulaText(const QString &text)
{
    QList<FormulaTextPart> parts;
    QString prose;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'$') {
            prose += u'$';
            i += 2;
            continue;
        }
        if (c != u'$') {
            prose += c;
            ++i;
            continue;
        }
        const qsizetype width = text.mid(i, 2) == QLatin1String("$$") ? 2 : 1;
        const qsizetype end = closingDelimiter(text, i + width, width);
        const QString tex = end < 0 ? QString() : text.mid(i + width, end - i - width);
        if (tex.trimmed().isEmpty()) {
            // An unclosed delimiter alone becomes prose, and scanning resumes right after it. A
            // blank pair goes in whole, so "$ $" takes 3 characters and its closing sign can't
            // open another formula.
            const qsizetype literal = end < 0 ? width : end + width - i;
            prose += text.mid(i, literal);
            i += literal;
            continue;
        }
        appendProse(parts, prose);
        prose.clear();
        parts.append({width == 2 ? FormulaTextPart::Kind::DisplayFormula : FormulaTextPart::Kind::InlineFormula, tex});
        i = end + width;
    }
    appendProse(parts, prose);
    return parts;
}
