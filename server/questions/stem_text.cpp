#include "questions/stem_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace server {

QString plainStemText(const QString &stem)
{
    // Line and block tags separate words; inline tags (<b>, <sub>) do not.
    static const QRegularExpression breakingTag(QStringLiteral("<\\s*/?\\s*(br|p|div|li|tr|td)\\b[^>]*>"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString text = stem;
    text.replace(breakingTag, QStringLiteral(" "));
    text.replace(anyTag, QString());
    text.replace(space, QStringLiteral(" "));
    return text.trimmed();
}

QString stemPreviewText(const QString &plainStem, qsizetype maxLength)
{
    if (plainStem.size() <= maxLength)
        return plainStem;
    // A cut inside a $…$ or $$…$$ formula moves to before its opening
    // delimiter; a cut through a closing "$$" moves past it. No half formula
    // reaches the client, whose formula patterns need both delimiters.
    qsizetype cut = maxLength;
    qsizetype openedAt = -1;
    for (qsizetype i = 0; i < cut; ++i) {
        if (plainStem.at(i) != QLatin1Char('$'))
            continue;
        const qsizetype width = i + 1 < plainStem.size() && plainStem.at(i + 1) == QLatin1Char('$') ? 2 : 1;
        if (openedAt < 0) {
            openedAt = i;
        } else {
            openedAt = -1;
            cut = std::max(cut, i + width);
        }
        i += width - 1;
    }
    if (openedAt >= 0)
        cut = openedAt;
    if (cut >= plainStem.size())
        return plainStem;
    if (cut > 0 && plainStem.at(cut - 1).isHighSurrogate())
        --cut;
    return plainStem.left(cut).trimmed() + QStringLiteral("…");
}

} // namespace server
