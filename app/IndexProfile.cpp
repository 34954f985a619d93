/*
 * Writes indexing profile 1, 2 or 3 into the indexer's parameter file. Any other number, or a file
 * that does not exist yet, is ignored, and both a failed write and an exception are only logged.
 */
#include "app/IndexProfile.h"

#include "app/AppLog.h"
#include "indexer/IndexParameters.h"
#include "indexer/IndexerPaths.h"

#include <QFileInfo>

void applyIndexProfile(int profile)
{
    try {
        const QString path = IndexerPaths::parameterFilePath();
        if (profile < 1 || profile > 3 || !QFileInfo::exists(path))
            return;
        QString error;
        if (!IndexParameters::applyProfile(path, profile, &error))
            qCWarning(lcApp).noquote()
                << QStringLiteral("indexing profile %1 not written to %2 (%3)")
                       .arg(QString::number(profile), path, error);
    } catch (const std::exception& exception) {
        qCWarning(lcApp) << "indexing profile not applied:" << exception.what();
    }
}
