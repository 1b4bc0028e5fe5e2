#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QHttpServerResponder;

// A real HTTP server on a free loopback port that holds every request until
// the test answers it, so that a test decides the order in which answers
// arrive.
class HeldHttpServer
{
public:
    HeldHttpServer();
    ~HeldHttpServer();

    [[nodiscard]] bool listen();
    QString baseUrl() const; // http://127.0.0.1:<port>/api/v0

    qsizetype requestCount() const { return m_queries.size(); }
    // Percent-encoded query of the request numbered `index` (0 = first).
    QString query(qsizetype index) const { return m_queries.at(index); }
    // Answers the request numbered `index` with a JSON body.
    void answer(qsizetype index, const QByteArray &body, int status = 200);

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    QList<QString> m_queries;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_responders;
};
