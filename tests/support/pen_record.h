#pragma once

#include <QString>

// A pen stroke record as the clients write it, with an extra "tag" key that
// the stroke codec does not know (and so keeps), and an author when given.
QString penRecord(const QString &tag, const QString &author = QString());
