#include "rooms/display_name.h"

#include <QList>

namespace server {
namespace {

// Marks, embeddings, overrides and isolates that can reorder the text around a name.
bool isBidiFormatting(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isRemoved(char32_t c)
{
    return QChar::category(c) == QChar::Other_Control || isBidiFormatting(c);
}

void dropTrailingBlanks(QList<char32_t> &codePoints)
{
    while (!codePoints.isEmpty() && QChar::isSpace(codePoints.back()))
        codePoints.removeLast();
}

} // namespace

std::optional<QString> cleanedDisplayName(const QString &name)
{
    // Works on code points so that truncation never splits a surrogate pair;
    // toUcs4 turns a lone surrogate into U+FFFD.
    QList<char32_t> kept;
    for (const uint c : name.toUcs4()) {
        if (!isRemoved(c) && !(kept.isEmpty() && QChar::isSpace(c)))
            kept.append(char32_t(c));
    }
    dropTrailingBlanks(kept);
    if (kept.size() > kMaxDisplayNameLength) {
        kept.resize(kMaxDisplayNameLength);
        dropTrailingBlanks(kept);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return QString::fromUcs4(kept.constData(), kept.size());
}

QString cleanDisplayName(const QString &name)
{
    return cleanedDisplayName(name).value_or(QStringLiteral("学生"));
}

} // namespace server
