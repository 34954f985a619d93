/*
 * Builds the statement source for the indexer's catalogue, pairing a statement provider with a
 * version callback over the same path.
 */
#include "search/BD.h"

#include "indexer/IndexerPaths.h"
#include "indexer/StatementProvider.h"
#include "search/CatalogVersion.h"

BD::BD(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("BD"));
}

CatalogSource BD::catalogStatements()
{
    const QString path = IndexerPaths::catalogPath();
    // Captured by value, so the lambda keeps this one CatalogVersion and its connection alive.
    auto version = std::make_shared<CatalogVersion>(path);
    return CatalogSource::of(StatementProvider(path), [version] { return version->current(); });
}
