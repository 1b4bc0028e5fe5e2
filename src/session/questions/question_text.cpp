#include "session/questions/question_text.h"

#include <QRegularExpression>

#include <array>
#include <functional>
#include <utility>

// The patterns follow ECMAScript's rules, which differ from QRegularExpression's
// (PCRE2): "\s" and "\d" are spelt out as classes below; a negated class such as
// "[^$]" spans line breaks in both.

namespace {

// A run of ECMAScript's "\s": its white space and line terminators, including the
// no-break space, U+3000 and the byte order mark (PCRE2's "\s" is ASCII only and
// its "\v" is a class of its own, so every member is written as a code point).
const char kSpaceRun[] = "[\\x{09}\\x{0a}\\x{0b}\\x{0c}\\x{0d}\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}"
                         "\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}]+";

// Replacement of every LaTeX source by its display text, applied row by row in this order.
constexpr std::array<std::pair<const char16_t *, const char16_t *>, 29> kSymbols{{
    {u"\\parallel", u"∥"}, {u"\\perp", u"⊥"},  {u"\\angle", u"∠"},    {u"\\triangle", u"△"}, {u"\\circ", u"°"},
    {u"\\cdot", u"·"},     {u"\\times", u"×"}, {u"\\leqslant", u"≤"}, {u"\\geqslant", u"≥"}, {u"\\neq", u"≠"},
    {u"\\approx", u"≈"},   {u"\\infty", u"∞"}, {u"\\pi", u"π"},       {u"\\alpha", u"α"},    {u"\\beta", u"β"},
    {u"\\gamma", u"γ"},    {u"\\theta", u"θ"}, {u"\\lambda", u"λ"},   {u"\\mu", u"μ"},       {u"\\sigma", u"σ"},
    {u"\\Delta", u"Δ"},    {u"\\pm", u"±"},    {u"\\left", u""},      {u"\\right", u""},     {u"\\quad", u" "},
    {u"\\qquad", u"  "},   {u"\\text{", u""},  {u"\\mathrm{", u""},   {u"\\mathbf{", u""},
}};

// Replaces every match of the pattern, left to right, by what the function makes of it.
QString replaceMatches(const QString &text, const QRegularExpression &pattern,
                       const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    QString result;
    qsizetype copied = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        result += replacement(match);
        copied = match.capturedEnd();
    }
    result += QStringView(text).mid(copied);
    return result;
}

QString normalizeLatexFragment(const QString &fragment)
{
    static const QRegularExpression fraction(QStringLiteral("\\\\frac\\{([^{}]+)\\}\\{([^{}]+)\\}"));
    static const QRegularExpression root(QStringLiteral("\\\\sqrt\\{([^{}]+)\\}"));
    static const QRegularExpression vector(QStringLiteral("\\\\vec\\{([^{}]+)\\}"));
    static const QRegularExpression power(QStringLiteral("\\^\\{?([0-9]+)°?\\}?"));
    // A subscript is one brace group without inner braces or one letter or digit.
    // A run of two or more underscores is a fill-in blank and stays as written.
    static const QRegularExpression subscript(QStringLiteral("(?<!_)_(?:\\{([^{}]+)\\}|([\\p{L}\\p{Nd}]))"));
    static const QRegularExpression bracesAndBackslashes(QStringLiteral("[{}\\\\]"));

    QString text = fragment;
    for (const auto &[source, display] : kSymbols)
        text.replace(QString::fromUtf16(source), QString::fromUtf16(display));
    text = replaceMatches(text, fraction, [](const QRegularExpressionMatch &m) {
        return m.captured(1) + QLatin1Char('/') + m.captured(2);
    });
    text = replaceMatches(text, root, [](const QRegularExpressionMatch &m) {
        return QStringLiteral("√(") + m.captured(1) + QLatin1Char(')');
    });
    text = replaceMatches(text, vector, [](const QRegularExpressionMatch &m) {
        return m.captured(1) + QChar(0x20D7); // combining right arrow above
    });
    // Squares and cubes become superscripts; other exponents keep their caret
    // until the clean-up below and end up written after their base.
    text = replaceMatches(text, power, [](const QRegularExpressionMatch &m) {
        const QString digits = m.captured(1);
        if (digits == QLatin1String("2"))
            return QStringLiteral("²");
        if (digits == QLatin1String("3"))
            return QStringLiteral("³");
        return QLatin1Char('^') + digits;
    });
    text = replaceMatches(text, subscript, [](const QRegularExpressionMatch &m) {
        return QStringLiteral("₍") + m.captured(1) + m.captured(2) + QStringLiteral("₎");
    });
    text.remove(bracesAndBackslashes);
    text.remove(QLatin1Char('^'));
    return text.trimmed();
}

} // namespace

QString normalizeQuestionText(const QString &text)
{
    if (text.isEmpty())
        return text;
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression displayFormula(QStringLiteral("\\$\\$([^$]+)\\$\\$"));
    static const QRegularExpression inlineFormula(QStringLiteral("\\$([^$]+)\\$"));
    static const QRegularExpression spaceRun(QString::fromLatin1(kSpaceRun));

    const auto fragmentOfGroup = [](const QRegularExpressionMatch &m) { return normalizeLatexFragment(m.captured(1)); };
    QString result = text;
    result.remove(tag);
    result = replaceMatches(result, displayFormula, fragmentOfGroup);
    result = replaceMatches(result, inlineFormula, fragmentOfGroup);
    result = normalizeLatexFragment(result);
    return result.replace(spaceRun, QStringLiteral(" ")).trimmed();
}
