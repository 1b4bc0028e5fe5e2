#pragma once

#include <QFuture>

class QObject;

// A future that finishes when object is destroyed: a coroutine awaits it to
// wait for a dialog or sheet that deletes itself however it ends.
QFuture<void> whenDestroyed(QObject *object);
