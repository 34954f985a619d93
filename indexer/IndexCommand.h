#pragma once

#include "indexer/IndexExitCode.h"

#include <QStringList>

// The lanternfly-index command line: serve, update, query, search, stats.
// Returns its exit code (IndexExitCode.h).
namespace IndexCommand {

int run(const QStringList& arguments);

} // namespace IndexCommand
