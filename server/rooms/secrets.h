#pragma once

#include <QByteArray>
#include <QString>

namespace server {

// Random values from the operating system's cryptographically secure generator.
namespace secrets {

// Hexadecimal text of the given number of random bytes.
QString randomHex(int byteCount);
// Six decimal digits, leading zeros kept.
QString randomRoomCode();
// A random (version 4) UUID without braces.
QString randomUuid();
// SHA-256 of the UTF-8 text, in hexadecimal: how path secrets are stored.
QString sha256Hex(const QString &text);
// HMAC-SHA256 of the UTF-8 text under the key, in hexadecimal: a value that
// identifies the text only to a holder of the key.
QString keyedHashHex(const QByteArray &key, const QString &text);
// Whether two texts are equal, in time that depends only on their lengths.
bool equalInConstantTime(const QString &a, const QString &b);
// Whether the text's SHA-256 is the stored hash, in constant time.
bool matchesHash(const QString &text, const QString &storedHash);

} // namespace secrets
} // namespace server
