/*
 * Keeps incoming requests open by storing their responders, and completes one when the test asks
 * for it by number. Queries and responders grow together, so one index names the same request in
 * both. The handler runs from the event loop, so a test must let that loop run before a request
 * shows up.
 */
#include "held_http_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>

HeldHttpServer::HeldHttpServer()
{
    m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        m_queries.append(request.url().query(QUrl::FullyEncoded));
        m_responders.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
    });
}

// Defined here because the header only forward-declares QHttpServerResponder, and destroying the
// unique_ptrs needs the complete type.
HeldHttpServer::~HeldHttpServer() = default;

bool HeldHttpServer::listen()
{
    // Port 0 lets the system pick a free one; a result of 0 means that listening failed.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QString HeldHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/api/v0").arg(m_port);
}

void HeldHttpServer::answer(qsizetype index, const QByteArray &body, int status)
{
    // The index must belong to a request that has arrived, since at() throws otherwise.
    QHttpServerResponder &responder = *m_responders.at(std::size_t(index));
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    responder.writeHeader("Content-Type", "application/json");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
}
