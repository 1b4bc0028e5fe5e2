/*
 * Links an object's destroyed signal to a promise that the connection's lambda keeps alive.
 */
#include "ui/when_destroyed.h"

#include <QObject>
#include <QPromise>

#include <memory>

QFuture<void> whenDestroyed(QObject *object)
{
    auto gone = std::make_shared<QPromise<void>>();
    gone->start();
    QObject::connect(object, &QObject::destroyed, [gone] { gone->finish(); });
    return gone->future();
}
