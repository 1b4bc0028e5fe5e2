#pragma once

#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QString>

class QHttpServerRequest;

namespace server {

// Who a request comes from, for rate limits and room caps. Its peer address,
// unless the peer is a trusted proxy (nginx in front of several processes):
// then the last address of X-Forwarded-For, the one that proxy wrote. A
// client's own X-Forwarded-For counts only from a trusted peer, and a value
// that is no address leaves the peer's address.
class ClientAddresses
{
public:
    explicit ClientAddresses(QList<QHostAddress> trustedProxies);

    QHostAddress clientOf(const QHostAddress &peer, QByteArrayView forwardedFor) const;
    // clientKey(clientOf(...)) of the request.
    QString keyOf(const QHttpServerRequest &request) const;

    // What a client is counted by: an IPv4 address (IPv4-mapped IPv6
    // included) whole, an IPv6 address by its /64 network, which a single
    // subscriber usually holds entirely.
    static QString clientKey(const QHostAddress &address);

private:
    bool isTrusted(const QHostAddress &peer) const;

    QList<QHostAddress> m_trustedProxies;
};

} // namespace server
