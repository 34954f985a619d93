// The words kept to take a file out of the catalogue's index: for any text,
// removing it with what was packed leaves the index as if it had never been
// written, and any packed value, however damaged, is read or refused. The
// same for the text kept for excerpts: it comes back as it went in, a damaged
// value is refused, and an excerpt of any text holds no markup but its bold.
#include "fuzz/targets/FuzzSupport.h"
#include "indexer/IndexedWords.h"
#include "indexer/Sqlite.h"
#include "indexer/StoredText.h"
#include "search/Excerpt.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

struct Index
{
    Index()
    {
        db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
        db.exec("CREATE VIRTUAL TABLE t USING fts5(body, content = '', tokenize = 'lanternfly');"
                "CREATE VIRTUAL TABLE v USING fts5vocab(t, 'row')");
    }
    SqliteDb db;
};

// The index holds no word, and its word total (the averages record: row count
// and tokens per column as varints) is back to nothing.
bool isEmpty(const SqliteDb& db)
{
    SqliteStmt words(db, "SELECT count(*) FROM v");
    if (!words.step() || words.integer(0) != 0)
        return false;
    SqliteStmt totals(db, "SELECT block FROM t_data WHERE id = 1");
    if (!totals.step())
        return true;
    for (const char byte : totals.blob(0))
        if (byte != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    static Index index;
    static IndexedWords words;
    FuzzedDataProvider input(data, size);
    const int mode = input.ConsumeIntegralInRange(0, 3);
    if (mode == 2) {
        const std::string term = input.ConsumeRandomLengthString(40);
        const bool prefix = input.ConsumeBool();
        const std::string text = input.ConsumeRemainingBytesAsString();
        const QString excerpt =
            Excerpt::html(text, {{QString::fromStdString(term), prefix}, {QStringLiteral("a b")}});
        QString rest = excerpt;
        rest.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
        if (rest.contains(u'<') || rest.contains(u'>') || rest.contains(u'"'))
            fuzzFailure("an excerpt with markup of the text");
        return 0;
    }
    const std::string text = input.ConsumeRemainingBytesAsString();
    if (mode == 3) {
        (void)StoredText::decompress(text);
        (void)StoredText::decompressChecked(text);
        const std::string stored = StoredText::compress(text).toStdString();
        if (StoredText::decompress(stored).value_or("") != text)
            fuzzFailure("a stored text that does not come back");
        // What removal hands back to the index.
        if (StoredText::holdsWhole(QByteArray::fromStdString(stored), text) &&
            StoredText::decompressChecked(stored).value_or("") != text)
            fuzzFailure("a whole stored text that does not come back checked");
        return 0;
    }
    if (mode == 1) {
        (void)IndexedWords::unpack(QByteArray::fromStdString(text));
        return 0;
    }
    const std::optional<std::string> removal = IndexedWords::unpack(words.pack(text));
    if (!removal)
        fuzzFailure("a packed value that does not unpack");
    SqliteStmt(index.db, "INSERT INTO t(rowid, body) VALUES(1, ?1)").bindText(1, text).run();
    SqliteStmt(index.db, "INSERT INTO t(t, rowid, body) VALUES('delete', 1, ?1)")
        .bindText(1, *removal)
        .run();
    if (!isEmpty(index.db))
        fuzzFailure("removing a text left words or counts behind");
    return 0;
}
