#include "indexer/StatementProvider.h"

#include "core/DateTimeValue.h"
#include "indexer/FileCatalog.h"
#include "indexer/PathOrder.h"
#include "indexer/RelevanceRank.h"
#include "indexer/SortedHits.h"
#include "indexer/StatementParser.h"
#include "indexer/StoredText.h"
#include "indexer/WordTokenizer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <unistd.h>

int StatementResult::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Opening the catalogue costs more than a rare phrase's whole query, so the
// connection and the time zone stay between statements.
struct StatementProvider::Connection
{
    std::mutex mutex;
    SqliteDb db;
    // The file the connection reads.
    FileIdentity file;
    QByteArray zoneId;
    QTimeZone zone;
    // Asked at every page shown: prepared once per connection.
    std::unique_ptr<SqliteStmt> rowById;
    std::unique_ptr<SqliteStmt> idByPath;
    std::unique_ptr<SqliteStmt> textById;

    void close()
    {
        rowById.reset();
        idByPath.reset();
        textById.reset();
        db.close();
    }
    SqliteStmt& prepared(std::unique_ptr<SqliteStmt>& statement, const char* sql)
    {
        if (!statement)
            statement = std::make_unique<SqliteStmt>(db, sql);
        return *statement;
    }
};

StatementProvider::StatementProvider(QString catalogPath)
    : m_catalogPath(std::move(catalogPath)), m_connection(std::make_shared<Connection>())
{}

StatementProvider::~StatementProvider() = default;

namespace {

// The phrase as one FTS5 string: its words in order, case and diacritics
// folded by the catalogue's tokenizer. A quote inside is doubled for FTS5.
std::string ftsPhrase(const QString& phrase, bool prefix = false)
{
    QString quoted = phrase;
    quoted.replace(u'"', QStringLiteral("\"\""));
    std::string match = QStringLiteral("\"%1\"").arg(quoted).toStdString();
    // Such a character is indexed as the first of a pair, or alone at the
    // end of its run: it is looked for as the start of a word.
    if (prefix || WordTokenizer::isLoneUnspacedCharacter(phrase.toStdString()))
        match += " *";
    return match;
}

// A statement's full-text conditions as one FTS5 expression. FTS5's NOT
// joins two expressions, so the excluded parts of an All follow the others.
std::string ftsExpression(const TextCondition& condition)
{
    using Kind = TextCondition::Kind;
    std::string expression;
    switch (condition.kind) {
    case Kind::Phrase:
    case Kind::Prefix:
        expression = ftsPhrase(condition.words, condition.kind == Kind::Prefix);
        break;
    case Kind::Not:
        expression = ftsExpression(condition.parts.front());
        break;
    case Kind::Any:
        for (const TextCondition& part : condition.parts)
            expression += (expression.empty() ? "(" : " OR (") + ftsExpression(part) + ")";
        break;
    case Kind::All: {
        std::string excluded;
        for (const TextCondition& part : condition.parts) {
            if (part.kind == Kind::Not)
                excluded += " NOT (" + ftsExpression(part) + ")";
            else
                expression += (expression.empty() ? "(" : " AND (") + ftsExpression(part) + ")";
        }
        if (expression.empty())
            throw StatementError("the CONTAINS conditions exclude words but name none to look for");
        expression += excluded;
        break;
    }
    }
    return condition.nameOnly ? "name : (" + expression + ")" : expression;
}

std::string sqlText(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return "'" + quoted.toStdString() + "'";
}

// A Write value (local time) as the catalogue's nanoseconds since 1970.
long long writeNs(const QString& text, const QTimeZone& zone)
{
    QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return QDateTime(when.date(), when.time(), zone).toMSecsSinceEpoch() * 1000000;
}

// A condition on the files table f as SQL; values are parsed numbers and
// quoted text, never the statement's own words.
std::string fileSql(const FileCondition& condition, const QTimeZone& zone)
{
    using Field = FileCondition::Field;
    using Compare = FileCondition::Compare;
    if (condition.field == Field::Any) {
        std::string any;
        for (const FileCondition& part : condition.anyOf)
            any += (any.empty() ? "(" : " OR ") + fileSql(part, zone);
        return any + ")";
    }
    if (condition.field == Field::Filename)
        return "lf_filename(f.path) LIKE " + sqlText(condition.text);
    const char* compare = condition.compare == Compare::Less             ? " < "
                          : condition.compare == Compare::LessOrEqual    ? " <= "
                          : condition.compare == Compare::Greater        ? " > "
                          : condition.compare == Compare::GreaterOrEqual ? " >= "
                                                                         : " = ";
    if (condition.field == Field::Size)
        return "f.size" + std::string(compare) + std::to_string(condition.number);
    return "f.mtime" + std::string(compare) + std::to_string(writeNs(condition.text, zone));
}

// The name of a path: what follows its last slash.
void fileNameOf(sqlite3_context* context, int, sqlite3_value** values)
{
    const auto* path = static_cast<const char*>(sqlite3_value_blob(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    int start = size;
    while (start > 0 && path[start - 1] != '/')
        --start;
    sqlite3_result_text(context, path ? path + start : "", size - start, SQLITE_TRANSIENT);
}

// A catalogue of another version cuts words another way: its answers would
// be wrong, not merely old. The indexer rebuilds it when it starts.
bool isOfThisVersion(const SqliteDb& db)
{
    SqliteStmt version(db, "SELECT (SELECT user_version FROM pragma_user_version),"
                           " (SELECT count(*) FROM sqlite_schema)");
    // A catalogue being made has no tables yet, and finds nothing.
    return !version.step() || version.integer(1) == 0 ||
           version.integer(0) == FileCatalog::kSchemaVersion;
}

// How a reader opens the catalogue. A catalogue on a read-only file system
// (a backup, a read-only mount of the cache) cannot give a reader its
// shared-memory index; nothing can write it there either, so it is read as
// an unchanging file.
void openForReading(SqliteDb& db, const QString& catalogPath)
{
    const std::string native = FileCatalog::nativePath(catalogPath);
    const QByteArray folder = QFile::encodeName(QFileInfo(catalogPath).absolutePath());
    if (::access(folder.constData(), W_OK) == 0 || errno != EROFS) {
        db.open(native, SQLITE_OPEN_READONLY);
        return;
    }
    std::string uri = "file:";
    for (const char c : native) {
        if (c == '?' || c == '#' || c == '%') {
            static constexpr char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[static_cast<unsigned char>(c) >> 4];
            uri += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    db.open(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

// The files a statement finds: "FROM ... WHERE ..." with ?1 the full-text
// expression and, for a folder, ?2 to ?4 its range.
std::string matchClause(const ParsedStatement& parsed, const QTimeZone& zone)
{
    std::string sql = " FROM text JOIN files f ON f.id = text.rowid WHERE text MATCH ?1";
    if (!parsed.folder.isEmpty()) {
        sql += " AND f.path >= ?2 AND f.path < ?3";
        if (!parsed.deep)
            sql += " AND instr(substr(f.path, ?4), '/') = 0";
    }
    for (const FileCondition& condition : parsed.files)
        sql += " AND " + fileSql(condition, zone);
    return sql;
}

// The same without the files table where nothing but the words limits the
// hits: the index alone knows them.
std::string hitClause(const ParsedStatement& parsed, const QTimeZone& zone)
{
    return parsed.folder.isEmpty() && parsed.files.empty()
               ? std::string(" FROM text WHERE text MATCH ?1")
               : matchClause(parsed, zone);
}

// What the full-text index is asked: the desktop search's plain phrase as
// it always was, or the expression of every CONTAINS.
std::string ftsMatch(const ParsedStatement& parsed)
{
    return parsed.plainPhrase ? ftsPhrase(parsed.phrase) : ftsExpression(parsed.text);
}

bool inNameOnly(const TextCondition& condition)
{
    return condition.nameOnly ||
           std::any_of(condition.parts.begin(), condition.parts.end(),
                       [](const TextCondition& part) { return inNameOnly(part); });
}

// Nothing to look for: a plain phrase of separators only.
bool findsNothing(const ParsedStatement& parsed)
{
    return parsed.plainPhrase && !StatementParser::hasWordCharacter(parsed.phrase);
}

void bindMatch(SqliteStmt& query, const ParsedStatement& parsed)
{
    query.bindText(1, ftsMatch(parsed));
    if (parsed.folder.isEmpty())
        return;
    const auto [low, high] = pathRangeBelow(FileCatalog::nativePath(parsed.folder));
    query.bindBlob(2, low).bindBlob(3, high);
    if (!parsed.deep)
        query.bind(4, static_cast<long long>(low.size()) + 1);
}

int collatePaths(void*, int sizeA, const void* a, int sizeB, const void* b)
{
    return PathOrder::compareUtf8(
        std::string_view(static_cast<const char*>(a), static_cast<size_t>(sizeA)),
        std::string_view(static_cast<const char*>(b), static_cast<size_t>(sizeB)));
}

int collateNames(void*, int sizeA, const void* a, int sizeB, const void* b)
{
    return PathOrder::compareNames(
        std::string_view(static_cast<const char*>(a), static_cast<size_t>(sizeA)),
        std::string_view(static_cast<const char*>(b), static_cast<size_t>(sizeB)));
}

QByteArray bytesOf(std::string_view raw)
{
    return QByteArray(raw.data(), static_cast<qsizetype>(raw.size()));
}

} // namespace

template <typename Work> auto StatementProvider::withConnection(Work work) const
{
    Connection& connection = *m_connection;
    const std::lock_guard lock(connection.mutex);
    const std::optional<FileIdentity> file = fileIdentityOf(FileCatalog::nativePath(m_catalogPath));
    if (!file) {
        connection.close();
        throw StatementError(QStringLiteral("the file catalogue %1 does not exist; is the indexer "
                                            "(lanternfly-index serve) running?")
                                 .arg(m_catalogPath)
                                 .toStdString());
    }
    try {
        SqliteDb& db = connection.db;
        if (!db.isOpen() || !connection.file.sameFileAs(*file)) {
            connection.close();
            openForReading(db, m_catalogPath);
            if (!isOfThisVersion(db)) {
                connection.close();
                throw StatementError(
                    QStringLiteral("the file catalogue %1 was made by another version of the "
                                   "indexer; lanternfly-index serve rebuilds it when it starts")
                        .arg(m_catalogPath)
                        .toStdString());
            }
            sqlite3_create_collation_v2(db.handle(), "lf_path", SQLITE_UTF8, nullptr, collatePaths,
                                        nullptr);
            sqlite3_create_collation_v2(db.handle(), "lf_name", SQLITE_UTF8, nullptr, collateNames,
                                        nullptr);
            RelevanceRank::registerFunctions(db);
            sqlite3_create_function(db.handle(), "lf_filename", 1,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fileNameOf,
                                    nullptr, nullptr);
            connection.file = *file;
        }
        // The system zone once, not per row by the C library; made anew only
        // when the user picks another zone.
        const QByteArray zoneId = QTimeZone::systemTimeZoneId();
        if (zoneId != connection.zoneId || !connection.zone.isValid()) {
            connection.zone = QTimeZone::systemTimeZone();
            connection.zoneId = zoneId;
        }
        return work(connection);
    } catch (const SqliteError& error) {
        connection.close(); // the next statement opens it afresh
        throw StatementError(QStringLiteral("the file catalogue %1 cannot be read: %2")
                                 .arg(m_catalogPath, QString::fromUtf8(error.what()))
                                 .toStdString());
    }
}

StatementResult StatementProvider::run(const QString& statement) const
{
    const ParsedStatement parsed = StatementParser::parse(statement);
    StatementResult result;
    result.columns = parsed.columnNames;
    // Only separators: there is no word to look for, so nothing holds it.
    if (findsNothing(parsed))
        return result;
    withConnection([&](Connection& connection) {
        // Least relevant first, the reverse of firstHits' order.
        RelevanceRank::Query rank(connection.db);
        const std::string sql = "SELECT f.path, f.size, f.mtime" +
                                matchClause(parsed, connection.zone) +
                                " ORDER BY lf_score(text, ?5), f.id DESC";
        SqliteStmt query(connection.db, sql.c_str());
        bindMatch(query, parsed);
        RelevanceRank::bindTo(query, 5, rank);
        while (query.step()) {
            const QByteArray path = bytesOf(query.blob(0));
            QVariantList row;
            row.reserve(static_cast<qsizetype>(parsed.columns.size()));
            for (const auto column : parsed.columns) {
                switch (column) {
                case ParsedStatement::Column::Filename:
                    row.append(path.mid(path.lastIndexOf('/') + 1));
                    break;
                case ParsedStatement::Column::Path:
                    row.append(path);
                    break;
                case ParsedStatement::Column::Size:
                    row.append(static_cast<qint64>(query.integer(1)));
                    break;
                case ParsedStatement::Column::Write:
                    row.append(DateTimeValue::fromQDateTime(QDateTime::fromMSecsSinceEpoch(
                        query.integer(2) / 1000000, connection.zone)));
                    break;
                }
            }
            result.rows.push_back(std::move(row));
        }
    });
    return result;
}

HitWindow StatementProvider::firstHits(const QString& statement, HitOrder order, size_t limit) const
{
    return hitWindow(statement, order, limit, false);
}

HitWindow StatementProvider::lastHits(const QString& statement, HitOrder order, size_t limit) const
{
    return hitWindow(statement, order, limit, true);
}

HitWindow StatementProvider::hitWindow(const QString& statement, HitOrder order, size_t limit,
                                       bool fromEnd) const
{
    const ParsedStatement parsed = StatementParser::parse(statement);
    HitWindow window;
    if (findsNothing(parsed))
        return window;
    withConnection([&](Connection& connection) {
        RelevanceRank::Query rank(connection.db, order == HitOrder::Relevance ? limit : 0, fromEnd);
        // Sorted by a key the files table keeps in order, the first hits may
        // be found by walking that order: the search then notes which files
        // it found.
        const char* keyColumn = order == HitOrder::Size   ? "size"
                                : order == HitOrder::Date ? "mtime"
                                                          : nullptr;
        std::optional<HitSet> found;
        if (keyColumn && limit > 0) {
            found.emplace(SortedHits::highestId(connection.db));
            rank.members = &*found;
        }
        bool counted = false;
        // Without a folder or a condition on the files the index alone knows
        // the hits: a phrase's are counted (and ranked) inside it, with no
        // statement row per hit. Not for a phrase in the name only: walked
        // on its own, the phrase would be found in the text too.
        if (parsed.folder.isEmpty() && parsed.files.empty() && !inNameOnly(parsed.text)) {
            const std::string sql =
                "SELECT lf_all(text, ?5)" + hitClause(parsed, connection.zone) + " LIMIT 1";
            SqliteStmt all(connection.db, sql.c_str());
            bindMatch(all, parsed);
            RelevanceRank::bindTo(all, 5, rank);
            const bool none = !all.step();
            if (none || all.integer(0) == 1) {
                window.count = none ? 0 : rank.hits;
                counted = true;
                if (order == HitOrder::Relevance) {
                    for (const long long id : rank.best.take())
                        window.ids.push_back(id);
                    return;
                }
            }
        }
        if (order == HitOrder::Relevance) {
            // One pass: every hit is counted and offered, the best few kept.
            const std::string sql = "SELECT lf_best(text, ?5)" + hitClause(parsed, connection.zone);
            SqliteStmt query(connection.db, sql.c_str());
            bindMatch(query, parsed);
            RelevanceRank::bindTo(query, 5, rank);
            while (query.step())
                ++window.count;
            for (const long long id : rank.best.take())
                window.ids.push_back(id);
            return;
        }
        if (!counted && found) {
            const std::string hits = "SELECT text.rowid" + hitClause(parsed, connection.zone);
            SqliteStmt listing(connection.db, hits.c_str());
            bindMatch(listing, parsed);
            while (listing.step()) {
                found->add(listing.integer(0));
                ++window.count;
            }
        } else if (!counted) {
            const std::string count = "SELECT count(*)" + hitClause(parsed, connection.zone);
            SqliteStmt counting(connection.db, count.c_str());
            bindMatch(counting, parsed);
            if (counting.step())
                window.count = counting.integer(0);
        }
        if (limit == 0 || window.count == 0)
            return;
        if (found && SortedHits::walkPays(*found, limit)) {
            // Equal keys go by relevance: scored one by one, as few as they are.
            SqliteStmt scoring(connection.db,
                               "SELECT lf_score(text, ?2) FROM text WHERE text MATCH ?1"
                               " AND text.rowid = ?3");
            const std::string match = ftsMatch(parsed);
            const auto scoreOf = [&](long long id) {
                scoring.bindText(1, match).bind(3, id);
                RelevanceRank::bindTo(scoring, 2, rank);
                const double score = scoring.step() ? scoring.real(0) : 0;
                scoring.reset();
                return score;
            };
            if (auto ids =
                    SortedHits::walk(connection.db, keyColumn, *found, limit, fromEnd, scoreOf)) {
                window.ids.assign(ids->begin(), ids->end());
                return;
            }
        }
        const char* key = order == HitOrder::Name   ? "CAST(f.path AS TEXT) COLLATE lf_name"
                          : order == HitOrder::Path ? "CAST(f.path AS TEXT) COLLATE lf_path"
                          : order == HitOrder::Size ? "f.size"
                                                    : "f.mtime";
        // The sorter keeps only the window, whatever the number of hits; from
        // the end, the exact reverse.
        const std::string sql = "SELECT f.id" + matchClause(parsed, connection.zone) +
                                " ORDER BY " + key +
                                (fromEnd ? " DESC, lf_score(text, ?5), f.id DESC LIMIT ?6"
                                         : ", lf_score(text, ?5) DESC, f.id LIMIT ?6");
        SqliteStmt query(connection.db, sql.c_str());
        bindMatch(query, parsed);
        RelevanceRank::bindTo(query, 5, rank);
        query.bind(6, static_cast<long long>(std::min<size_t>(limit, INT64_MAX)));
        window.ids.reserve(std::min<size_t>(limit, static_cast<size_t>(window.count)));
        while (query.step())
            window.ids.push_back(query.integer(0));
    });
    return window;
}

bool StatementProvider::holds(const QString& statement, qint64 id) const
{
    const ParsedStatement parsed = StatementParser::parse(statement);
    if (findsNothing(parsed))
        return false;
    return withConnection([&](Connection& connection) {
        const std::string sql =
            "SELECT 1" + hitClause(parsed, connection.zone) + " AND text.rowid = ?5";
        SqliteStmt query(connection.db, sql.c_str());
        bindMatch(query, parsed);
        query.bind(5, id);
        return query.step();
    });
}

StatementResult StatementProvider::rowsOf(const std::vector<qint64>& ids) const
{
    StatementResult result;
    result.columns = {QStringLiteral("Filename"), QStringLiteral("Size"), QStringLiteral("Write"),
                      QStringLiteral("Path")};
    withConnection([&](Connection& connection) {
        SqliteStmt& query = connection.prepared(
            connection.rowById, "SELECT path, size, mtime FROM files WHERE id = ?1");
        query.reset(); // as new, whatever an error left it in
        for (const qint64 id : ids) {
            query.bind(1, id);
            if (query.step()) {
                const QByteArray path = bytesOf(query.blob(0));
                result.rows.push_back({path.mid(path.lastIndexOf('/') + 1),
                                       static_cast<qint64>(query.integer(1)),
                                       DateTimeValue::fromQDateTime(QDateTime::fromMSecsSinceEpoch(
                                           query.integer(2) / 1000000, connection.zone)),
                                       path});
            } else {
                result.rows.emplace_back();
            }
            query.reset();
        }
    });
    return result;
}

std::optional<qint64> StatementProvider::idOfPath(const QByteArray& nativePath) const
{
    return withConnection([&](Connection& connection) -> std::optional<qint64> {
        SqliteStmt& query =
            connection.prepared(connection.idByPath, "SELECT id FROM files WHERE path = ?1");
        query.reset();
        query.bindBlob(
            1, std::string_view(nativePath.constData(), static_cast<size_t>(nativePath.size())));
        std::optional<qint64> id;
        if (query.step())
            id = query.integer(0);
        query.reset();
        return id;
    });
}

std::vector<std::optional<std::string>> StatementProvider::textsOf(const std::vector<qint64>& ids,
                                                                   size_t maxBytes) const
{
    std::vector<std::optional<std::string>> texts;
    texts.reserve(ids.size());
    withConnection([&](Connection& connection) {
        SqliteStmt& query =
            connection.prepared(connection.textById, "SELECT text FROM stored WHERE id = ?1");
        query.reset();
        for (const qint64 id : ids) {
            query.bind(1, id);
            texts.push_back(query.step() ? StoredText::decompressStart(query.blob(0), maxBytes)
                                         : std::nullopt);
            query.reset();
        }
    });
    return texts;
}
