// Fuzz target for question texts: the client's display normaliser and the
// server's plain stem with its preview. The first byte picks how the rest is
// read (UTF-8, or raw UTF-16 that may hold lone surrogates) and the preview's
// length. What must hold:
// - display text of valid UTF-16 has no braces, backslashes or carets left,
//   and its white space is single spaces between words;
// - a preview is the start of the stem plus "…", or the stem itself, never
//   ends inside a formula and never splits a surrogate pair.

#include "questions/stem_text.h"
#include "session/questions/question_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void report(const char *what, const QString &input, const QString &output)
{
    std::fprintf(stderr, "%s:\n%s\n%s\n", what, qUtf8Printable(input), qUtf8Printable(output));
    std::abort();
}

// The white space of the normaliser's pattern (ECMAScript's "\s"): what
// QChar::isSpace knows but the next-line control U+0085, and the byte order mark.
bool isPatternSpace(QChar c)
{
    return (c.isSpace() && c != QChar(0x85)) || c == QChar(0xFEFF);
}

void checkDisplayText(const QString &input)
{
    const QString display = normalizeQuestionText(input);
    // Texts reach the normaliser from JSON, whose reader refuses lone
    // surrogates; on such text the patterns do not match, which is no fault.
    if (!QStringView(input).isValidUtf16())
        return;
    for (const QChar c : display) {
        if (c == u'{' || c == u'}' || c == u'\\' || c == u'^')
            report("a brace, backslash or caret was left", input, display);
        if (isPatternSpace(c) && c != u' ')
            report("white space other than a space was left", input, display);
    }
    if (display.startsWith(u' ') || display.endsWith(u' ') || display.contains(QStringLiteral("  ")))
        report("the spaces were not collapsed and trimmed", input, display);
}

// Whether the text leaves a $…$ or $$…$$ formula open, its delimiters read
// from left to right.
bool endsInsideFormula(QStringView text)
{
    bool open = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'$')
            continue;
        if (i + 1 < text.size() && text[i + 1] == u'$')
            ++i;
        open = !open;
    }
    return open;
}

void checkPreview(const QString &input, qsizetype maxLength)
{
    const QString stem = server::plainStemText(input);
    const QString preview = server::stemPreviewText(stem, maxLength);
    if (preview == stem)
        return;
    if (!preview.endsWith(u'…'))
        report("a shortened preview lacks its ellipsis", stem, preview);
    const QStringView start = QStringView(preview).chopped(1);
    if (!stem.startsWith(start))
        report("the preview is not the start of the stem", stem, preview);
    if (endsInsideFormula(start))
        report("the preview ends inside a formula", stem, preview);
    if (QStringView(stem).isValidUtf16() && !start.isValidUtf16())
        report("the preview splits a surrogate pair", stem, preview);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *rest = reinterpret_cast<const char *>(data) + 1;
    const qsizetype restSize = qsizetype(size - 1);
    QString input;
    if (data[0] % 2) {
        input.resize(restSize / 2);
        std::memcpy(input.data(), rest, std::size_t(input.size()) * sizeof(QChar));
    } else {
        input = QString::fromUtf8(rest, restSize);
    }
    checkDisplayText(input);
    checkPreview(input, 1 + data[0] / 2 % 80);
    return 0;
}
