#pragma once

#include <QString>

// The name under which a downloaded scores file is suggested for saving: only
// the last path component of the server's name (after "/", "\" or a drive's
// ":"), without control characters, surrounding spaces or leading dots, so
// that the name can never point outside the folder it is saved in.
// "scores.csv" when nothing usable is left.
QString suggestedCsvFileName(const QString &serverFileName);
