/*
 * Prepares the directory that holds the server's data and names the database file inside it.
 */
#include "app/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace server {

QString prepareDataDirectory(const QString &path)
{
    const QFileInfo info(path);
    // An existing directory is accepted with its permissions unchanged; only one created below is
    // restricted to its owner.
    if (info.exists())
        return info.isDir() ? QString() : QStringLiteral("the data directory path is not a directory");
    if (!QDir().mkpath(path))
        return QStringLiteral("cannot create the data directory");
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QStringLiteral("cannot restrict the data directory to its owner");
    return QString();
}

QString databasePath(const QString &dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("sorvaly-server.sqlite"));
}

} // namespace server
