#pragma once

#include <QtGlobal>

#include <vector>

// A loopback port that never completes a connection: a listening socket with
// backlog 0 that accepts nothing, its queue filled by connections of its own, so
// the kernel drops further connection requests and a client's connect hangs.
class UnresponsiveListener
{
public:
    UnresponsiveListener();
    ~UnresponsiveListener();
    UnresponsiveListener(const UnresponsiveListener &) = delete;
    UnresponsiveListener &operator=(const UnresponsiveListener &) = delete;

    bool isReady() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
    quint16 m_port = 0;
};

// A loopback port on which nothing listens: connections to it are refused.
quint16 unusedLoopbackPort();
