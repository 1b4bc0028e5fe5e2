#pragma once

#include <QObject>

namespace server {

// Quits the application's event loop on SIGTERM and SIGINT. The signal handler
// only writes a byte to a pipe; the quit happens on the event loop.
// On platforms without POSIX signals it does nothing.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
};

} // namespace server
