#pragma once

#include <QString>
#include <QThread>

#include <chrono>

namespace server {

// Copies the database's write-ahead log into the database file from a thread
// of its own, on a connection of its own: every `busyInterval` while the log
// fills quickly, every `restingInterval` while a checkpoint finds it short. In the server's
// thread, SQLite's automatic checkpoints copied the log and synced the file
// inside the commit that crossed the log's limit, stalling every member's
// frames behind it: with sixty students writing their answer pages they made
// up most of the room's p99 latency. A passive checkpoint waits for no reader
// or writer, so the server's writes go on meanwhile.
class WalCheckpointer final : public QThread
{
public:
    WalCheckpointer(QString filePath, std::chrono::milliseconds busyInterval,
                    std::chrono::milliseconds restingInterval);
    // Stops the thread; a checkpoint under way is finished first.
    ~WalCheckpointer() override;

private:
    void run() override;

    QString m_filePath;
    std::chrono::milliseconds m_busyInterval;
    std::chrono::milliseconds m_restingInterval;
};

} // namespace server
