#pragma once

#include "indexer/Crawler.h"
#include "indexer/FileCatalog.h"
#include "indexer/StatementProvider.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace IndexerTest {

// Writes bytes to path, creating the folders on the way.
void writeFile(const QString& path, const QByteArray& bytes);
// A zip container with the given members, stored deflated.
void writeZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& members);
// A one-page PDF showing text in a standard font, with a correct cross-reference table.
QByteArray makePdf(const QByteArray& text);
// A PDF of these objects, numbered from 1, the first the document's catalogue.
QByteArray makePdf(const QList<QByteArray>& objects);

// One pass of the crawler over folder into a fresh or existing catalogue.
PassStats indexFolder(const QString& catalogPath, const QString& folder);

// The statement the desktop search sends for a phrase over the whole catalogue.
QString phraseStatement(const QString& phrase, const QString& folder = QStringLiteral("\\"),
                        const QString& traversal = QStringLiteral("DEEP"));
// The file names of the rows, in their order.
QStringList names(const StatementResult& result);
QStringList search(const QString& catalogPath, const QString& phrase);

// The reference the search tests check the catalogue against, written apart
// from it so the two can disagree: the words of a text as a reader sees
// them (letters and digits, case and accents ignored), and whether a phrase's
// words occur next to each other in order.
QStringList referenceWords(const QString& text);
bool holdsInOrder(const QStringList& haystack, const QStringList& needle);

} // namespace IndexerTest
