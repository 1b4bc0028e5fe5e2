#pragma once

#include "storage/sql_dialect.h"

#include <QStringList>

namespace server {

// The schema version this server writes: the number of migration steps.
int schemaVersion();

// The statements of the step from `fromVersion` to the next, in the dialect.
QStringList migrationStatements(const SqlDialect &dialect, int fromVersion);

} // namespace server
