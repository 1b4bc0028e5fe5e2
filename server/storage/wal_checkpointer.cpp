#include "storage/wal_checkpointer.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace server {
namespace {

// A checkpoint copies the frames the log held when it began. Frames committed
// meanwhile are copied by further passes, until a pass finds no new frame:
// the log is then wholly in the file and the next commit starts it again
// from its beginning, so that it stays short.
constexpr int kMaxPassesPerCheckpoint = 10;

// A log that held fewer frames than this at a checkpoint is checked again
// only after the resting interval: each checkpoint syncs the log and the
// file, and the next commit after it syncs the log's new header, which for a
// stroke or two every tenth of a second took an eighth of the server's CPU.
constexpr qint64 kBusyLogFrames = 256;

// One passive checkpoint: the log's frames when it began, or nullopt when it could not run.
std::optional<qint64> checkpointPass(QSqlDatabase &database)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) || !query.next() || query.value(0).toInt() != 0)
        return std::nullopt;
    return query.value(1).toLongLong();
}

// Checkpoints; answers whether the log was long (or the checkpoint could not run), so that the next comes soon.
bool checkpointFoundLongLog(QSqlDatabase &database)
{
    std::optional<qint64> previousFrames;
    for (int pass = 0; pass < kMaxPassesPerCheckpoint; ++pass) {
        const std::optional<qint64> frames = checkpointPass(database);
        if (!frames || frames == previousFrames)
            break;
        previousFrames = frames;
    }
    return !previousFrames || *previousFrames >= kBusyLogFrames;
}

} // namespace

WalCheckpointer::WalCheckpointer(QString filePath, std::chrono::milliseconds busyInterval,
                                 std::chrono::milliseconds restingInterval)
    : m_filePath(std::move(filePath))
    , m_busyInterval(busyInterval)
    , m_restingInterval(restingInterval)
{
    start(QThread::LowPriority);
}

WalCheckpointer::~WalCheckpointer()
{
    quit();
    wait();
}

void WalCheckpointer::run()
{
    const QString name = QStringLiteral("sorvaly-checkpoint-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(m_filePath);
        if (database.open()) {
            QTimer timer;
            timer.setInterval(m_busyInterval);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                timer.setInterval(checkpointFoundLongLog(database) ? m_busyInterval : m_restingInterval);
            });
            timer.start();
            exec();
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace server
