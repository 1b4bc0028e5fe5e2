/*
 * Finds the address a request is attributed to and shortens it to a text key for counting. The
 * forwarded header is consulted only for a peer on the proxy list, which is set at construction.
 */
#include "http/client_address.h"

#include <QHttpServerRequest>

#include <algorithm>
#include <iterator>

namespace server {

ClientAddresses::ClientAddresses(QList<QHostAddress> trustedProxies)
    : m_trustedProxies(std::move(trustedProxies))
{
}

QHostAddress ClientAddresses::clientOf(const QHostAddress &peer, QByteArrayView forwardedFor) const
{
    if (forwardedFor.isEmpty() || !isTrusted(peer))
        return peer;
    const QByteArray list = forwardedFor.toByteArray();
    // From "a, b" this takes "b"; without a comma lastIndexOf gives -1, so the whole value is
    // taken.
    const QHostAddress forwarded(QString::fromLatin1(list.mid(list.lastIndexOf(',') + 1).trimmed()));
    return forwarded.isNull() ? peer : forwarded;
}

QString ClientAddresses::keyOf(const QHttpServerRequest &request) const
{
    return clientKey(clientOf(request.remoteAddress(), request.value(QByteArrayLiteral("X-Forwarded-For"))));
}

QString ClientAddresses::clientKey(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        return QHostAddress(ipv4).toString();
    Q_IPV6ADDR network = address.toIPv6Address();
    // Clears the last 8 of the 16 bytes, so addresses that differ only there share one key.
    std::fill(std::begin(network.c) + 8, std::end(network.c), quint8(0));
    return QHostAddress(network).toString() + QStringLiteral("/64");
}

bool ClientAddresses::isTrusted(const QHostAddress &peer) const
{
    return std::any_of(m_trustedProxies.cbegin(), m_trustedProxies.cend(), [&peer](const QHostAddress &proxy) {
        // Tolerant conversion lets an IPv4 proxy entry match a peer reported in IPv4-mapped IPv6
        // form.
        return proxy.isEqual(peer, QHostAddress::TolerantConversion);
    });
}

} // namespace server
