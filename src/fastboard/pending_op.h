#pragma once

#include "wire/board/board_operations.h"

#include <QString>

// An operation of this member that the service has not acknowledged yet.
struct PendingOp
{
    QString id;
    BoardOp op;
};
