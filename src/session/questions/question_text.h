#pragma once

#include <QString>

// Turns a question's stem or option (plain prose mixed with HTML tags and LaTeX
// fragments) into one line of plain display text: tags removed, the commonest
// LaTeX constructs written as Unicode characters, white space collapsed.
// HTML character entities are left as they are.
QString normalizeQuestionText(const QString &text);
