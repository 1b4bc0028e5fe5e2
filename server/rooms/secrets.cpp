/*
 * Draws random identifiers from the system generator and turns text into lower-case hexadecimal
 * digests, plain SHA-256 or HMAC under a key; matchesHash() hashes a candidate text and compares
 * the result with a stored digest.
 */
#include "rooms/secrets.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUuid>

namespace server::secrets {

QString randomHex(int byteCount)
{
    QByteArray bytes(byteCount, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

QString randomRoomCode()
{
    // bounded() excludes its limit, so the number runs from 0 to 999999; padding to width 6 turns
    // 42 into "000042".
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

QString randomUuid()
{
    // QUuid::createUuid draws from QRandomGenerator::system().
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString keyedHashHex(const QByteArray &key, const QString &text)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text.toUtf8(), key, QCryptographicHash::Sha256).toHex());
}

bool equalInConstantTime(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    char16_t difference = 0;
    // XOR leaves a nonzero bit where two code units differ and OR keeps it, so the loop runs to
    // the end instead of stopping at the first mismatch.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= char16_t(a.at(i).unicode() ^ b.at(i).unicode());
    return difference == 0;
}

bool matchesHash(const QString &text, const QString &storedHash)
{
    // Both sides are 64 hexadecimal digits, so not even the length depends on the text.
    return equalInConstantTime(sha256Hex(text), storedHash);
}

} // namespace server::secrets
