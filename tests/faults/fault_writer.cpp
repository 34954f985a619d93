// Writes the user's files the way the program does, over and over, and says
// "ack N" once change N is acknowledged, so that a test can kill it at any
// moment or starve its disk and then check what is left. Usage:
//   fault_writer write <settings|organizer|cache> <path> [count]
//   fault_writer check <settings|organizer|cache> <path>
//   fault_writer open organizer <path>   (brings an old database up to date)
// "check" prints the highest change found and exits 0 when the file is whole
// and consistent, 1 when it is not.
#include "core/SettingsStore.h"
#include "feeds/FeedError.h"
#include "feeds/UseXML.h"
#include "organizer/EventStore.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <sqlite3.h>

namespace {

constexpr const char* kCachePrefix = "<forecast><change>";

void acknowledge(long long n)
{
    std::printf("ack %lld\n", n);
    std::fflush(stdout);
}

void writeOnce(const char* kind, const QString& path, long long n)
{
    if (std::strcmp(kind, "settings") == 0) {
        SettingsValues values = SettingsStore::load(path);
        values.CurrNode = QStringLiteral("note%1;").arg(n).repeated(100);
        values.PagesPer = static_cast<int>(n % 1000000) + 1;
        SettingsStore::save(path, values);
    } else if (std::strcmp(kind, "organizer") == 0) {
        static EventStore store = EventStore::openFile(path);
        CalendarEvent event;
        event.start = QDateTime(QDate(2027, 1, 1), QTime(9, 0));
        event.finish = event.start.addSecs(3600);
        event.caption = QStringLiteral("change %1").arg(n);
        event.message = QStringLiteral("x").repeated(2000);
        store.insert(event);
    } else {
        UseXML xml;
        const QByteArray text = kCachePrefix + QByteArray::number(n) + "</change><pad>" +
                                QByteArray(4000, 'p') + "</pad></forecast>";
        if (!xml.XMLLoadBytes(text))
            throw FeedError(QStringLiteral("cannot build the document"));
        xml.XMLSave(path);
    }
}

// The highest change in a whole file, or -1 when the file is not whole.
long long check(const char* kind, const QString& path)
{
    if (std::strcmp(kind, "settings") == 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = file.readAll();
        // The foreign section written by the test before the first save stays.
        if (!text.contains("[Foreign]\nkept=yes"))
            return -1;
        const SettingsValues values = SettingsStore::load(path);
        if (values.CurrNode == SettingsValues().CurrNode)
            return 0; // no change saved yet
        const QString expected = values.CurrNode.left(values.CurrNode.indexOf(';') + 1);
        return values.CurrNode == expected.repeated(100) ? values.PagesPer - 1 : -1;
    }
    if (std::strcmp(kind, "organizer") == 0) {
        sqlite3* db = nullptr;
        // Read-write, as the program opens it: a hot journal left by a kill is rolled back.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return -1;
        }
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
        const bool whole =
            sqlite3_step(statement) == SQLITE_ROW &&
            std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok") ==
                0;
        sqlite3_finalize(statement);
        sqlite3_close(db);
        if (!whole)
            return -1;
        const EventStore store = EventStore::openFile(path);
        long long highest = 0;
        for (const CalendarEvent& event : store.all())
            highest = std::max(highest, event.caption.mid(7).toLongLong());
        // Every change up to the highest must be there: none lost in between.
        return static_cast<long long>(store.all().size()) == highest ? highest : -1;
    }
    if (!QFile::exists(path))
        return 0; // no change saved yet
    UseXML xml;
    if (!xml.XMLLoadFile(path))
        return -1;
    bool ok = false;
    const long long n = xml.XMLValue({QStringLiteral("/forecast/change")}).toLongLong(&ok);
    return ok ? n : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "check") != 0 &&
                     std::strcmp(argv[1], "open") != 0)) {
        std::fprintf(stderr, "usage: %s write|check|open settings|organizer|cache <path> [count]\n",
                     argv[0]);
        return 2;
    }
    const char* kind = argv[2];
    const QString path = QString::fromLocal8Bit(argv[3]);
    try {
        // Opening brings an organizer database of an earlier version up to date.
        if (std::strcmp(argv[1], "open") == 0) {
            if (std::strcmp(kind, "organizer") == 0)
                EventStore::openFile(path);
            acknowledge(1);
            return 0;
        }
        if (std::strcmp(argv[1], "check") == 0) {
            const long long highest = check(kind, path);
            std::printf("%lld\n", highest);
            return highest < 0 ? 1 : 0;
        }
        const long long count =
            argc > 4 ? std::atoll(argv[4]) : std::numeric_limits<long long>::max();
        // Changes continue from what the file holds, so numbers keep rising over runs.
        const long long first = std::max(0LL, check(kind, path)) + 1;
        for (long long done = 0; done < count; ++done) {
            writeOnce(kind, path, first + done);
            acknowledge(first + done);
        }
    } catch (const std::exception& error) {
        std::printf("error: %s\n", error.what());
        return 3;
    }
    return 0;
}
