#pragma once

#include "indexer/FileCatalog.h"
#include "indexer/Sqlite.h"
#include "search/QuickMatch.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The files listed while typing, straight from the catalogue: those whose
// name matches (QuickMatch), then those whose text holds the words (the last
// word as a prefix, it is still being typed). Keeps its own read-only
// connection, opened anew when the catalogue is made anew. One thread at a time.
class QuickQuery
{
public:
    static constexpr int kMaxHits = 8;

    explicit QuickQuery(QString catalogPath);
    ~QuickQuery();
    QuickQuery(const QuickQuery&) = delete;
    QuickQuery& operator=(const QuickQuery&) = delete;

    // Nothing when cancelled() turned true meanwhile (it is asked often while
    // the catalogue is read). Throws SqliteError when the catalogue cannot be
    // read; none yet gives no files.
    std::optional<std::vector<QuickHit>> run(const QString& typed,
                                             const std::function<bool()>& cancelled);

private:
    bool ensureOpen();
    // Appends the files the match expression finds, best first, up to limit.
    void collect(const std::string& match, const char* order, int limit, bool byName,
                 const QStringList& words, const QString& typed, std::vector<QuickHit>& hits);

    QString m_catalogPath;
    SqliteDb m_db;
    std::optional<FileIdentity> m_file;
    const std::function<bool()>* m_cancelled = nullptr;
    bool m_wordsLeftOut = false; // by the running query (askedWords)
};
