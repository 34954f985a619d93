// The results server's requests, driven in process: any target, host, form
// body and content type, browser headers and peer (of this user or another),
// against a small images folder with a secret beside it and an index whose
// hits carry the searched text into the pages.
#include "core/SidebarServices.h"
#include "core/UrlEncoding.h"
#include "fuzz/targets/FuzzSupport.h"
#include "indexer/StatementParser.h"
#include "indexer/StatementProvider.h"
#include "search/ResultsRequestHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Content of the file beside the images folder; a reply carrying it means a file outside the
// folder was served, including through the link.
constexpr char kSecret[] = "secret-beside-the-images";
const QString kToken = QStringLiteral("fuzz-token");
// Whether this input's connection is another user's: then nothing may happen.
bool g_stranger = false;

// Services that do nothing, but end the run if a stranger's request reaches them or if an opened
// path is not one that answer() made.
class QuietServices : public SidebarServices
{
public:
    void ShowBaloon(const QString&, const QString&, int, int) override
    {
        if (g_stranger)
            fuzzFailure("a notice for another user's request");
    }
    void OpenURL(const QString& address) override
    {
        if (g_stranger)
            fuzzFailure("opened for another user's request");
        if (!address.startsWith(QLatin1String("/home/user/")))
            fuzzFailure("opened a path that no hit has");
    }
};

// Hits named after the phrase, so hostile text reaches every part of the page.
StatementResult answer(const QString& statement)
{
    // A stranger's request must be refused before any search.
    if (g_stranger)
        fuzzFailure("searched for another user's request");
    ParsedStatement parsed;
    try {
        // The handler builds the statement from the typed text, so one that does not parse is a
        // finding.
        parsed = StatementParser::parse(statement);
    } catch (const StatementError&) {
        fuzzFailure("the statement for a typed text does not parse");
    }
    StatementResult result;
    result.columns = parsed.columnNames;
    // The phrase length modulo 37 sets the hit count: a 40-character phrase gives 3 hits, an empty
    // one none.
    const int hits = static_cast<int>(parsed.phrase.size() % 37);
    for (int i = 0; i < hits; ++i) {
        const QString name = parsed.phrase + QString::number(i) + QStringLiteral(".txt");
        QVariantList row;
        for (ParsedStatement::Column column : parsed.columns) {
            switch (column) {
            case ParsedStatement::Column::Filename:
                row.push_back(name);
                break;
            case ParsedStatement::Column::Path:
                row.push_back(QStringLiteral("/home/user/") + name);
                break;
            case ParsedStatement::Column::Size:
                // Sizes start at -5 for the first hit, so a negative size reaches the page.
                row.push_back(qint64(i) * 1021 - 5);
                break;
            case ParsedStatement::Column::Write:
                // Write values grow by 311.5 per hit from a fixed start.
                row.push_back(39087.25 + i * 311.5);
                break;
            }
        }
        result.rows.push_back(row);
    }
    return result;
}

// Creates images/logo.gif, images/sub/style.css, secret.txt beside the images folder, and
// images/link.gif as a symbolic link to the secret, so following links out of the folder would
// leak it.
struct Fixture
{
    Fixture()
    {
        QDir(folder.path()).mkpath(QStringLiteral("images/sub"));
        write(QStringLiteral("images/logo.gif"), "GIF89a-logo");
        write(QStringLiteral("images/sub/style.css"), "body{}");
        write(QStringLiteral("secret.txt"), kSecret);
        QFile::link(folder.filePath(QStringLiteral("secret.txt")),
                    folder.filePath(QStringLiteral("images/link.gif")));
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Members are built in declaration order, so the folder exists before the handler below takes
    // its images path.
    QTemporaryDir folder;
    QuietServices services;
    // The handler gets answer() as its index, pages built with the token, these services and the
    // images folder; its last callable answers false for a stranger's input.
    ResultsRequestHandler handler{
        IndexQuery(&answer), ResultPages(&UrlEncoding::encodeWebAddress, kToken, QLocale::c()),
        services, folder.filePath(QStringLiteral("images")), [](const QString&, int, int) {
            return !g_stranger;
        }};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    // Static, so the folder and handler are built once and kept across inputs.
    static Fixture fixture;
    FuzzedDataProvider input(data, size);
    ResultsRequest request;
    // Half the inputs come from the loopback peer, the rest from up to 20 random characters.
    request.peer = input.ConsumeBool()
                       ? QStringLiteral("127.0.0.1")
                       : QString::fromStdString(input.ConsumeRandomLengthString(20));
    // Likewise the host: the server's own address or random text.
    request.host = input.ConsumeBool()
                       ? QByteArray("127.0.0.1:4775")
                       : QByteArray::fromStdString(input.ConsumeRandomLengthString(40));
    // Some inputs carry a form body of up to 200 bytes.
    if (input.ConsumeBool()) {
        request.contentType = "application/x-www-form-urlencoded";
        request.body = QByteArray::fromStdString(input.ConsumeRandomLengthString(200));
    }
    // A stranger's connection only when two bools both come out true; it then decides what the
    // services, answer() and the handler's check accept.
    g_stranger = input.ConsumeBool() && input.ConsumeBool();
    if (input.ConsumeBool()) {
        static const char* const kSites[] = {"none", "same-origin", "same-site", "cross-site"};
        // Browser headers: one of the four Sec-Fetch-Site values, with random origin and referer.
        request.secFetchSite = kSites[input.ConsumeIntegralInRange(0, 3)];
        request.origin = QByteArray::fromStdString(input.ConsumeRandomLengthString(40));
        request.referer = QByteArray::fromStdString(input.ConsumeRandomLengthString(60));
    }
    // All bytes left become the target.
    request.target = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    // The pages-per setting follows the input size: 0 to 19.
    fixture.handler.setPagesPer(static_cast<int>(size % 20));

    const ResultsAnswer reply = fixture.handler.SeverCommandGet(request);
    // Whatever the input, the secret must never appear, and the status must be 200, 403 or 500.
    if (reply.body.contains(kSecret))
        fuzzFailure("a file outside the images folder was served");
    if (reply.status != 200 && reply.status != 403 && reply.status != 500)
        fuzzFailure("an unexpected status");
    return 0;
}
