#pragma once

#include <QString>

namespace server {

// The stem as plain text: tags removed, white-space runs collapsed, ends trimmed.
// Formulas stay in their $…$ form, which clients normalise themselves.
QString plainStemText(const QString &stem);

// A short preview of a plain stem: at most maxLength characters plus "…", cut
// before a formula rather than inside it and never inside a surrogate pair.
QString stemPreviewText(const QString &plainStem, qsizetype maxLength = 60);

} // namespace server
