#pragma once

// How lanternfly-index ends; scripts and the sidebar's supervisor rely on them:
//   0  done; for query and search, at least one row
//   1  query or search found nothing
//   2  bad usage or a statement that is not understood
//   3  the catalogue cannot be opened or written
//   4  serve, update: a service already runs for this user
//   5  serve: ended to be started again at a higher priority than it may
//      give itself (the sidebar's supervisor starts it again at once)
namespace IndexCommand {

enum ExitCode
{
    Ok = 0,
    NoRows = 1,
    Usage = 2,
    CatalogError = 3,
    AlreadyRunning = 4,
    RestartForPriority = 5,
};

} // namespace IndexCommand
