/*
 * Builds the indexer's paths from the XDG base-directory variables. The cache and config folders
 * come from their variables or from folders below the home folder, and the lock and status files
 * are named by one scheme, so they always sit side by side.
 */
#include "indexer/IndexerPaths.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

// An unset, empty or relative variable gives home plus the fallback: with XDG_CACHE_HOME unset and
// home at /home/u, the cache base is /home/u/.cache.
QString xdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // Relative values are invalid by the XDG rules and are ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

// lanternfly-index.<suffix> in the runtime folder, or lanternfly-index-<uid>.<suffix> in the temp
// folder.
QString runtimeFile(const char* suffix)
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return QDir(runtimeDir)
            .filePath(QStringLiteral("lanternfly-index.%1").arg(QLatin1String(suffix)));
    // The shared temp folder carries the user id in the name, so two users' services do not take
    // the same lock.
    return QDir(QDir::tempPath())
        .filePath(
            QStringLiteral("lanternfly-index-%1.%2").arg(::getuid()).arg(QLatin1String(suffix)));
}

} // namespace

QString IndexerPaths::cacheFolder()
{
    return xdgFolder("XDG_CACHE_HOME", ".cache") + QStringLiteral("/lanternfly-desktop");
}

QString IndexerPaths::catalogPath()
{
    return cacheFolder() + QStringLiteral("/catalog.db");
}

QString IndexerPaths::extractionMarkerPath()
{
    return cacheFolder() + QStringLiteral("/extracting");
}

QString IndexerPaths::parameterFilePath()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config") +
           QStringLiteral("/lanternfly-desktop/ContentIndex.ini");
}

QString IndexerPaths::serviceLockPath()
{
    return runtimeFile("lock");
}

QString IndexerPaths::statusFilePath()
{
    return runtimeFile("status");
}
