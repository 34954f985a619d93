/*
 * Dispatches the command-line words to one of the commands: a long-running service, a single
 * update pass, a statement or search run against the catalogue, statistics, or the document
 * worker. Each command returns one of the IndexCommand exit codes, and errors from the catalogue
 * or from a statement become those codes instead of escaping. A stop flag set by the signal
 * handlers is shared with the crawler and the service so they can end their work when asked. The
 * update and serve commands try the per-user service lock first and give way when another process
 * holds it. The worker is this same executable started with the word extract.
 */
#include "indexer/IndexCommand.h"

#include "indexer/Crawler.h"
#include "indexer/ExtractionGuard.h"
#include "indexer/ExtractionProtocol.h"
#include "indexer/FileCatalog.h"
#include "indexer/IndexParameters.h"
#include "indexer/IndexService.h"
#include "indexer/IndexStatus.h"
#include "indexer/IndexerLog.h"
#include "indexer/IndexerPaths.h"
#include "indexer/SearchSyntax.h"
#include "indexer/StatementProvider.h"
#include "platform/InstanceLock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Set from the signal handler and read by the crawler and the service. A lock-free atomic flag is
// something a handler may write while other code polls it.
std::atomic<bool> g_stop{false};

void requestStop(int)
{
    g_stop = true;
}

// sa_flags stays zero, so SA_RESTART is not set: a blocking system call that the signal interrupts
// returns EINTR instead of resuming.
void installStopHandlers()
{
    struct sigaction action
    {};
    action.sa_handler = requestStop;
    // An empty mask blocks no other signal while the handler runs; the handler only stores a flag,
    // so nothing more is needed.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

// Writes the bytes exactly as given, with no newline added and no change of encoding; callers
// append '\n' themselves.
void print(const QByteArray& bytes, FILE* stream = stdout)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

void print(const QString& text, FILE* stream = stdout)
{
    print(text.toUtf8(), stream);
}

const char kUsage[] =
    "usage: lanternfly-index <command>\n"
    "       lanternfly-index --version\n"
    "  serve            index, then follow changes until ended (one per user)\n"
    "  update           bring the catalogue up to date once, then exit\n"
    "  query STATEMENT  run a desktop-search statement; one row per line, columns by tabs\n"
    "  search TEXT...   files the text finds as the search box does (a phrase, or a query\n"
    "                   with \"phrases\", -word, OR, word*, name:, ext:, type:, in:, after:,\n"
    "                   before:, size> or size<), one path per line, best first\n"
    "  stats            what the catalogue holds\n"
    "  help             this text\n"
    "exit codes: 0 done (rows found), 1 no rows, 2 usage or statement error,\n"
    "            3 catalogue error, 4 a service already runs,\n"
    "            5 serve ended to be started again at a higher priority\n";

// The usage text goes to stderr here, where a mistake is reported. An explicit help request prints
// the same text to stdout and returns 0.
int usage()
{
    std::fputs(kUsage, stderr);
    return IndexCommand::Usage;
}

// Names and paths go out as the file system has them, so that a script can open them.
QByteArray formatValue(const QVariant& value)
{
    // Doubles print in fixed notation with eight decimals, so 0.5 prints as 0.50000000 and never
    // in exponent form. Anything else goes through its string form as UTF-8.
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    if (value.typeId() == QMetaType::Double)
        return QByteArray::number(value.toDouble(), 'f', 8);
    return value.toString().toUtf8();
}

// Runs the statement against the catalogue. With pathsOnly it prints only the Path column;
// otherwise it prints every column of every row. The exit code is NoRows for an empty result and
// Ok otherwise.
int runQuery(const QString& statement, bool pathsOnly)
{
    try {
        const StatementResult result =
            StatementProvider(IndexerPaths::catalogPath()).run(statement);
        if (pathsOnly) {
            // The column is looked up by name, so it may sit anywhere among the result's columns.
            const int path = result.columnIndex(QStringLiteral("Path"));
            // Rows come least relevant first; people want the best first.
            for (auto row = result.rows.rbegin(); row != result.rows.rend(); ++row)
                print(formatValue(row->at(path)) + '\n');
        } else {
            for (const QVariantList& row : result.rows) {
                QByteArrayList fields;
                for (const QVariant& value : row)
                    fields.append(formatValue(value));
                print(fields.join('\t') + '\n');
            }
        }
        return result.rows.empty() ? IndexCommand::NoRows : IndexCommand::Ok;
    } catch (const StatementError& error) {
        print(QString::fromUtf8(error.what()) + QLatin1Char('\n'), stderr);
        // A statement error counts as a catalogue problem when the catalogue file is missing or
        // the message says it cannot be read. Any other error is taken as the statement's own
        // fault, so a script sees 3 for the first case and 2 for the second.
        const bool catalogProblem = !QFileInfo::exists(IndexerPaths::catalogPath()) ||
                                    QString::fromUtf8(error.what()).contains(u"cannot be read");
        return catalogProblem ? IndexCommand::CatalogError : IndexCommand::Usage;
    }
}

// Documents are read by this same program in worker processes.
std::vector<std::string> documentCommand()
{
    // The executable's own path in native bytes, then the single word extract, which run()
    // dispatches to runExtractWorker.
    return {QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(), "extract"};
}

// The worker's side: a file to read in, its text out, until the indexer
// closes the socket. Started by DocumentProcess, not by people.
int runExtractWorker()
{
    // Ends with the reader that started it, even one killed outright.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal was set just above. If the parent had already died before that, this
    // process has been handed to init (pid 1) and would never receive the signal, so it leaves at
    // once.
    if (::getppid() == 1)
        return IndexCommand::Usage;
    // Ctrl-C at a terminal reaches the whole group: the indexer decides when reading stops.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    // One document's heap is the next one's: pages given back after every
    // document were faulted in again by the next, and blocks of up to 32 MB
    // were fresh mappings each time: half the workers' system time.
    constexpr size_t kKeptFreeHeap = 16u << 20;
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Handles one request at a time until readMessage gives nothing more, which ends with Ok. A
    // request that cannot be decoded ends with Usage, and a reply that cannot be written ends the
    // loop quietly. With the thresholds above, blocks under 32 MB come from the heap and free
    // memory is trimmed automatically only past 64 MB. After each document the loop trims by hand
    // once more than 16 MB lies free.
    while (const auto message = ExtractionProtocol::readMessage(
               STDIN_FILENO, ExtractionProtocol::kMaxRequestBytes)) {
        const auto request = ExtractionProtocol::decodeRequest(*message);
        if (!request)
            return IndexCommand::Usage;
        // Each request carries its own limits, so one worker can serve extractions with different
        // limits one after another.
        const Extraction extraction =
            TextExtractor(request->limits).extract(request->path, request->size);
        if (!ExtractionProtocol::writeMessage(STDOUT_FILENO,
                                              ExtractionProtocol::encode(extraction)))
            break;
        // A long document's heap goes back to the system before the next.
        if (::mallinfo2().fordblks > kKeptFreeHeap)
            ::malloc_trim(0);
    }
    return IndexCommand::Ok;
}

// Runs one full pass in the foreground. It takes the service lock, makes sure a parameter file
// exists, opens the catalogue for writing and crawls with the configured folders and exclusions,
// then prints a summary to stderr. It returns AlreadyRunning when a service holds the lock and
// CatalogError on any SQLite failure.
int runUpdate()
{
    // The service writes the catalogue; a second writer beside it would only
    // fight it for the lock. Held to the end, so no service starts meanwhile.
    InstanceLock lock(IndexerPaths::serviceLockPath());
    // Only HeldElsewhere stops the update. When the lock cannot be taken at all (Unavailable), the
    // pass goes ahead without it.
    if (lock.tryAcquire() == InstanceLock::Result::HeldElsewhere) {
        std::fputs("lanternfly-index: the indexing service runs for this user and keeps the "
                   "catalogue up to date; no update is needed\n",
                   stderr);
        return IndexCommand::AlreadyRunning;
    }
    const QString parameterPath = IndexerPaths::parameterFilePath();
    // Writes a default file when none exists. Its result is not checked: load() falls back to the
    // same defaults when the file cannot be read.
    IndexParameters::ensureExists(parameterPath);
    const IndexParameters parameters = IndexParameters::load(parameterPath);
    FileCatalog catalog(IndexerPaths::catalogPath());
    try {
        catalog.open();
        const IndexPolicy policy(parameters.folders, parameters.excludePatterns,
                                 QFileInfo(catalog.path()).absolutePath());
        const TextExtractor extractor;
        ExtractionGuard guard(IndexerPaths::extractionMarkerPath());
        // These are left over from a run that ended in the middle of an extraction. Blamed files
        // are marked name-only at once, while suspects are handed to the crawler below to be read
        // alone.
        const ExtractionGuard::Leftover leftover = guard.takeLeftover();
        for (const std::string& blamed : leftover.blamed)
            catalog.markNameOnly(blamed);
        // Starts from the configured pacing and then clears the per-file sleep and the byte-rate
        // cap, allows batches of up to ten seconds, and sizes the readers for all processors.
        Pacing pacing = Pacing::from(parameters);
        // A person waiting at the terminal gets no pauses, and every processor.
        pacing.sleepPerFile = {};
        pacing.maxBytesPerSecond = 0;
        pacing.maxBatchTime = std::chrono::seconds(10);
        pacing.readers = Pacing::readersFor(parameters.maxReaders, false, Pacing::processorCount());
        Crawler crawler(catalog, policy, extractor, pacing, &guard, documentCommand());
        crawler.readAlone(leftover.suspects);
        crawler.setStopFlag(&g_stop);
        // Progress is drawn only when stderr is a terminal; a log or a pipe gets only the final
        // summary.
        const bool terminal = ::isatty(STDERR_FILENO);
        auto lastShown = std::chrono::steady_clock::now();
        if (terminal)
            crawler.setProgress([&](const PassStats& stats) {
                const auto now = std::chrono::steady_clock::now();
                // Allows at most ten redraws a second: a call within 100 ms of the last shown one
                // is dropped. "\r" returns to the start of the line so each redraw overwrites the
                // last, and the trailing spaces cover a longer earlier line.
                if (now - lastShown < std::chrono::milliseconds(100))
                    return;
                lastShown = now;
                std::fprintf(stderr, "\rindexing: %lld files, %lld read (%.1f MB)   ", stats.seen,
                             stats.indexed, static_cast<double>(stats.bytesRead) / 1e6);
            });
        // An empty catalogue means a first pass. Incremental merging is switched off for it, and
        // settleFirstPass merges once at the end only when more than 1000 files were indexed; a
        // first pass of 500 files skips it. Merging is turned back on afterwards because the
        // setting is kept in the catalogue.
        const bool wasEmpty = catalog.stats().files == 0;
        const auto started = std::chrono::steady_clock::now();
        catalog.setIncrementalMerging(!wasEmpty);
        const PassStats stats = crawler.fullPass();
        if (wasEmpty && stats.indexed > 1000)
            catalog.settleFirstPass();
        catalog.setIncrementalMerging(true);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // On a terminal, the leading "\r" writes the summary over the last progress line.
        std::fprintf(stderr,
                     "%sindexed in %.1f s: %lld files, %lld read, %lld removed, %lld unreadable, "
                     "%lld cut at a limit\n",
                     terminal ? "\r" : "", seconds, stats.seen, stats.indexed, stats.removed,
                     stats.unreadable, stats.truncated);
    } catch (const SqliteError& error) {
        std::fprintf(stderr, "catalogue error: %s\n", error.what());
        return IndexCommand::CatalogError;
    }
    return IndexCommand::Ok;
}

// Reads the catalogue without changing it. Existence is checked first because openForReading
// creates nothing. Then the row counts, the size on disk and the service status go to stdout as
// tab-separated name and value lines.
int runStats()
{
    FileCatalog catalog(IndexerPaths::catalogPath());
    if (!QFileInfo::exists(catalog.path())) {
        print(QStringLiteral("no catalogue at %1\n").arg(catalog.path()), stderr);
        return IndexCommand::CatalogError;
    }
    try {
        catalog.openForReading();
        const CatalogStats stats = catalog.stats();
        qint64 bytes = 0;
        // The size adds the write-ahead log beside the main file; QFileInfo gives 0 for a missing
        // log.
        for (const char* suffix : {"", "-wal"})
            bytes += QFileInfo(catalog.path() + QLatin1String(suffix)).size();
        print(QStringLiteral("catalogue\t%1\nfiles\t%2\nbytes of files\t%3\nname only\t%4\n"
                             "unreadable\t%5\ncatalogue bytes\t%6\nparameters\t%7\n")
                  .arg(catalog.path())
                  .arg(stats.files)
                  .arg(stats.bytesIndexed)
                  .arg(stats.nameOnly)
                  .arg(stats.unreadable)
                  .arg(bytes)
                  .arg(IndexerPaths::parameterFilePath()));
        // When the status file yields nothing, the service is reported as not running.
        const auto status = IndexStatus::read(IndexerPaths::statusFilePath());
        print(QStringLiteral("service\t%1\n")
                  .arg(status ? status->activity() : QStringLiteral("Not running")));
    } catch (const SqliteError& error) {
        std::fprintf(stderr, "catalogue error: %s\n", error.what());
        return IndexCommand::CatalogError;
    }
    return IndexCommand::Ok;
}

// The long-running command: after the lock check, everything is handed to IndexService, and the
// result of its run() is returned as the exit code.
int runServe()
{
    InstanceLock lock(IndexerPaths::serviceLockPath());
    switch (lock.tryAcquire()) {
    case InstanceLock::Result::Acquired:
        break;
    case InstanceLock::Result::HeldElsewhere:
        std::fputs("lanternfly-index: a service already runs for this user\n", stderr);
        return IndexCommand::AlreadyRunning;
    // A lock that cannot be taken at all is logged, and the service runs anyway; only a lock held
    // by another process stops it.
    case InstanceLock::Result::Unavailable:
        qCWarning(lcIndexer).noquote()
            << "cannot take the service lock" << lock.path() << "-" << lock.error();
        break;
    }
    IndexService::Options options;
    options.catalogPath = IndexerPaths::catalogPath();
    options.parameterPath = IndexerPaths::parameterFilePath();
    options.markerPath = IndexerPaths::extractionMarkerPath();
    options.documentCommand = documentCommand();
    options.statusPath = IndexerPaths::statusFilePath();
    // g_stop is passed so that the signal handlers installed by run() reach the service.
    IndexService service(options, g_stop);
    return service.run();
}

} // namespace

// Parses the options, then dispatches on the first positional word, with an exact word count for
// each command; anything else prints the usage and returns Usage. For example, "query a b" has
// three words and fails, so a statement with spaces must be one quoted argument.
int IndexCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Everything after the command is its own: "search -x" searches for "-x".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show the commands."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments)) {
        print(QStringLiteral("lanternfly-index: %1\n").arg(parser.errorText()), stderr);
        return usage();
    }
    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    // --version is checked before --help, so giving both prints the version.
    if (parser.isSet(version)) {
        print(QByteArrayLiteral("lanternfly-index " LF_VERSION "\n"));
        return Ok;
    }
    // "help" followed by other words is not help and falls through to the usage error.
    if (parser.isSet(help) || (command == u"help" && words.size() == 1)) {
        std::fputs(kUsage, stdout);
        return Ok;
    }
    // The service's own worker for one document at a time; not for people.
    if (command == u"extract" && words.size() == 1)
        return runExtractWorker();
    // Stop handlers are installed only after the worker has been dispatched. The worker keeps
    // SIGTERM's default action and ignores SIGINT and SIGHUP itself, while serve and update read
    // g_stop.
    installStopHandlers();
    if (command == u"serve" && words.size() == 1)
        return runServe();
    if (command == u"update" && words.size() == 1)
        return runUpdate();
    if (command == u"stats" && words.size() == 1)
        return runStats();
    if (command == u"query" && words.size() == 2)
        return runQuery(words.at(1), false);
    if (command == u"search" && words.size() >= 2) {
        // The same text as the search box takes: a phrase, or a query.
        QString statement;
        try {
            // The words after "search" are joined with single spaces, so search foo bar and search
            // "foo bar" read the same text; the home folder is given to the reader as well.
            statement =
                SearchSyntax::read(words.mid(1).join(QLatin1Char(' ')), QDir::homePath()).statement;
        } catch (const QuerySyntaxError& error) {
            print(QString::fromUtf8(error.what()) + QLatin1Char('\n'), stderr);
            return Usage;
        }
        // The translated statement runs with pathsOnly, so search prints only paths, best first.
        return runQuery(statement, true);
    }
    return usage();
}
