/*
 * Drives ResultsRequestHandler through SeverCommandGet with hand-built ResultsRequest values. Each
 * test checks status, content type and body, and the side effects RecordingServices records:
 * balloons shown and paths opened. The fixture serves a temporary images folder and answers
 * catalogue statements from m_index, a map from search text to canned results, counting every
 * search so a test can prove a request never reached the index. A hit opens only after a search
 * has listed it, so several tests first request a results page and then follow its links. The last
 * tests use a real FileCatalog on disk instead.
 */
#include "search/ResultsRequestHandler.h"

#include "core/UrlEncoding.h"
#include "indexer/FileCatalog.h"
#include "indexer/StoredText.h"
#include "search/CatalogVersion.h"
#include "tests/search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kToken = QStringLiteral("secret-token");
// Host sent by the fixture; LocalHost:4775 is accepted as well, while other names, other or
// missing ports and an empty Host get 403.
const QByteArray kHost = "127.0.0.1:4775";
// Connections from this port belong to another user of the machine.
constexpr int kStrangersPort = 40001;

class ResultsRequestHandlerTest : public ::testing::Test
{
protected:
    // images/link.gif is a symbolic link to a file outside the images folder, and serving it must
    // fail with 500. The forty report rows are pushed from hit40 down to hit1.
    ResultsRequestHandlerTest()
    {
        QDir(m_folder.path()).mkpath(QStringLiteral("images"));
        m_folder.write(QStringLiteral("images/logo.gif"), QByteArray("GIF89a-logo"));
        m_folder.write(QStringLiteral("images/style.css"), QByteArray("body{}"));
        m_folder.write(QStringLiteral("secret.txt"), QByteArray("private"));
        QFile::link(m_folder.filePath(QStringLiteral("secret.txt")),
                    m_folder.filePath(QStringLiteral("images/link.gif")));
        std::vector<QVariantList> forty;
        for (int i = 40; i >= 1; --i)
            forty.push_back(indexRow(QStringLiteral("hit%1.txt").arg(i), i, 39087.0));
        m_index[QStringLiteral("report")] = indexResult(forty);
        // Delivered least relevant first.
        m_index[QStringLiteral("R&D x")] = indexResult({indexRow(QStringLiteral("C.txt"), 1, 1.0),
                                                        indexRow(QStringLiteral("B.txt"), 1, 1.0),
                                                        indexRow(QStringLiteral("A.txt"), 1, 1.0)});
    }

    // Defaults to the loopback peer and the accepted Host, so a request is refused only for what
    // the test changes.
    ResultsAnswer get(const QByteArray& target, const QString& peer = "127.0.0.1",
                      const QByteArray& host = kHost)
    {
        ResultsRequest request;
        request.peer = peer;
        request.target = target;
        request.host = host;
        return m_handler.SeverCommandGet(request);
    }
    QString body(const QByteArray& target) { return QString::fromUtf8(get(target).body); }

    TestFolder m_folder;
    std::map<QString, StatementResult> m_index;
    RecordingServices m_services;
    ResultsRequestHandler m_handler{
        IndexQuery([this](const QString& statement) -> StatementResult {
            ++m_searches;
            for (const auto& [text, result] : m_index) {
                QString quoted = text;
                quoted.replace(QLatin1Char('\''), QLatin1String("''"));
                if (statement.contains(QStringLiteral("('\"") + quoted + QStringLiteral("\"')")))
                    return result;
            }
            if (statement.contains(QLatin1String("broken")))
                throw StatementError("catalogue is damaged");
            return indexResult({});
        }),
        ResultPages(&UrlEncoding::encodeWebAddress, kToken, QLocale::c()), m_services,
        m_folder.filePath(QStringLiteral("images")), [](const QString&, int port, int) {
            return port != kStrangersPort;
        }};
    // Declared after m_handler and so initialized after it, the handler must not search while it
    // is being constructed.
    std::atomic<int> m_searches{0};
};

const QByteArray kErrorPage = "<b>ERROR: Invalid Request</b>";
const QByteArray kResultsPage = "<div id=\"page-navigation\">";
const QByteArray kNotAnInteger = "is not a valid integer value";

// Each case gives a target, the expected status, content type and body fragment, and the balloon
// as title|text|icon|timeout, or empty when none may appear.
TEST_F(ResultsRequestHandlerTest, RequestsAndTheirAnswers)
{
    // A path ending in images/... is served from the images folder whatever precedes it. A missing
    // file, the folder itself, .. in plain or escaped form, a doubled slash and a link leading out
    // all give 500 Cannot open file. Targets without p, such as / or /favicon.ico, fail on the
    // empty offset.
    const struct
    {
        const char* target;
        int status;
        QByteArray contentType;
        QByteArray bodyPart;
        QString balloon;
    } cases[] = {
        {"/images/logo.gif", 200, "image/gif", "GIF89a-logo", ""},
        {"/images/style.css", 200, "text/css; charset=UTF-8", "body{}", ""},
        // The error page's relative style sheet from any page path.
        {"/search/images/style.css", 200, "text/css; charset=UTF-8", "body{}", ""},
        {"/images/none.gif", 500, "text/html; charset=UTF-8", "Cannot open file \"", ""},
        {"/images/../secret.txt", 500, "text/html; charset=UTF-8", "Cannot open file", ""},
        {"/images/%2e%2E/secret.txt", 500, "text/html; charset=UTF-8", "Cannot open file", ""},
        {"/images/..%2Fsecret.txt", 500, "text/html; charset=UTF-8", "Cannot open file", ""},
        {"/images/link.gif", 500, "text/html; charset=UTF-8", "Cannot open file", ""},
        {"/images//etc/passwd", 500, "text/html; charset=UTF-8", "Cannot open file", ""},
        {"/images/", 500, "text/html; charset=UTF-8", "Cannot open file", ""},
        {"/favicon.ico", 500, "text/html; charset=UTF-8", "'' " + kNotAnInteger, ""},
        {"/", 500, "text/html; charset=UTF-8", "'' " + kNotAnInteger, ""},
        {"/?s=name&p=0&q=abc", 200, "text/html; charset=UTF-8", ResultsRequestHandler::kDefaultBody,
         "Error!|Query error!|3|20"},
        {"/?s=relevancy&p=64999&q=report", 200, "text/html; charset=UTF-8", kResultsPage, ""},
        {"/?s=relevancy&p=65000&q=report", 200, "text/html; charset=UTF-8", kErrorPage,
         "Error!|Query error!|3|20"},
        {"/?s=relevancy&p=-15&q=report", 200, "text/html; charset=UTF-8", kErrorPage,
         "Error!|Query error!|3|20"},
        {"/?s=relevancy&p=%2B15&q=report", 200, "text/html; charset=UTF-8", kResultsPage, ""},
        {"/?s=relevancy&p=+15&q=report", 500, "text/html; charset=UTF-8", "' 15' " + kNotAnInteger,
         ""},
        {"/?s=relevancy&p=0x10&q=report", 500, "text/html; charset=UTF-8", kNotAnInteger, ""},
        {"/?s=relevancy&p=5000000000&q=report", 500, "text/html; charset=UTF-8", kNotAnInteger, ""},
        {"/?s=relevancy&p=%3Cb%3E&q=report", 500, "text/html; charset=UTF-8",
         "'&lt;b&gt;' " + kNotAnInteger, ""},
        {"/?s=relevancy&p=0&q=a", 200, "text/html; charset=UTF-8", kErrorPage,
         "Warning!|Query length must be more than one symbol.|2|5"},
        {"/?s=relevancy&p=0", 200, "text/html; charset=UTF-8", kErrorPage,
         "Warning!|Query length must be more than one symbol.|2|5"},
        {"/?s=relevancy&p=0&q=%C3%A9", 200, "text/html; charset=UTF-8", kErrorPage,
         "Warning!|Query length must be more than one symbol.|2|5"},
        {"/?S=size&P=0&Q=report", 200, "text/html; charset=UTF-8",
         "<span class=\"selected\">size</span>", ""},
        {"/?q=report&q=other&s=relevancy&s=path&p=0", 200, "text/html; charset=UTF-8",
         "<b>40</b> of <b><i>report</i></b>", ""},
        {"/search?s=relevancy&p=0&q=report", 200, "text/html; charset=UTF-8", kResultsPage, ""},
        {"/?s=relevancy&p=0&q=broken", 500, "text/html; charset=UTF-8", "catalogue is damaged", ""},
        {"/?s=relevancy&p=0&q=%00%FF%FE", 200, "text/html; charset=UTF-8", "No Results", ""},
    };
    // Offsets from 0 to 64999 are accepted; 65000 and -15 give the error page and a Query error
    // balloon. p is read after URL decoding, so %2B15 passes, but a raw + turns into a blank and
    // fails, as do hex, values beyond 32 bits and markup, which the message shows escaped. One
    // character, even é sent as two bytes, or no q at all gets the warning. Parameter names ignore
    // case, the first of a repeated parameter wins, and the path before ? is ignored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Balloons are counted before each request, so a case sees only the balloon it caused.
        // s=name is no sort key and gets kDefaultBody with a Query error balloon. Bytes that are
        // not valid UTF-8 in q give a page without results, not an error.
        const size_t before = m_services.balloons().size();
        const ResultsAnswer answer = get(c.target);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.contentType, c.contentType);
        EXPECT_TRUE(answer.body.contains(c.bodyPart)) << answer.body.left(400).toStdString();
        const auto balloons = m_services.balloons();
        if (c.balloon.isEmpty()) {
            EXPECT_EQ(balloons.size(), before);
        } else {
            ASSERT_EQ(balloons.size(), before + 1);
            const auto& b = balloons.back();
            EXPECT_EQ(QStringLiteral("%1|%2|%3|%4").arg(b.title, b.text).arg(b.icon).arg(b.timeout),
                      c.balloon);
        }
    }
    // No target carried a run or folder link, so nothing may have been opened.
    EXPECT_TRUE(m_services.opened().empty());
}

TEST_F(ResultsRequestHandlerTest, OnlyLoopbackPeersAndOurHostNamesAreServed)
{
    EXPECT_EQ(get("/images/logo.gif", "127.0.0.2").body, ResultsRequestHandler::kAccessDenied);
    EXPECT_EQ(get("/?s=relevancy&p=0&q=report", "::1").status, 200);
    EXPECT_EQ(get("/?s=relevancy&p=0&q=report", "::1").body, ResultsRequestHandler::kAccessDenied);
    for (const QByteArray& host : {QByteArray("evil.example:4775"), QByteArray("127.0.0.1"),
                                   QByteArray("localhost:80"), QByteArray()}) {
        const ResultsAnswer answer = get("/images/logo.gif", "127.0.0.1", host);
        EXPECT_EQ(answer.status, 403) << host.toStdString();
        EXPECT_EQ(answer.body, ResultsRequestHandler::kAccessDenied);
    }
    EXPECT_EQ(get("/images/logo.gif", "127.0.0.1", "LocalHost:4775").status, 200);
}

// A refused request makes no search, shows no balloon and opens nothing, for each of five targets
// including a tokened run link and an image. cross-site is refused in any case and with blanks
// around it. So are same-site with a Referer on another port, an Origin on another port or merely
// starting with our host name, an Origin of null, and anything from kStrangersPort. none,
// same-origin or no header passes, as does cross-site whose Origin or Referer is localhost on our
// port.
TEST_F(ResultsRequestHandlerTest, OtherPagesAndOtherUsersAreRefusedBeforeAnything)
{
    // Puts hit7.txt into the current results, so the opening target would open it if it got
    // through.
    body("/?s=relevancy&p=0&q=report"); // a hit to open is among the results
    const QByteArray opening =
        "/?q=report&s=relevancy&p=0&run=/home/user/docs/hit7.txt&token=" + kToken.toUtf8();
    const struct
    {
        const char* site;
        const char* origin;
        const char* referer;
        int peerPort;
        bool refused;
    } cases[] = {
        {"cross-site", "", "", 5000, true},
        {"same-site", "", "http://127.0.0.1:8000/attack.html", 5000, true},
        {" Cross-Site ", "http://evil.example", "", 5000, true},
        {"cross-site", "http://127.0.0.1:4776", "", 5000, true},
        {"cross-site", "http://localhost:4775.evil.example", "", 5000, true},
        {"cross-site", "null", "", 5000, true},
        {"", "", "", kStrangersPort, true},
        {"none", "", "", kStrangersPort, true},
        // Typed or opened from outside, the pages' own links, old browsers.
        {"none", "", "", 5000, false},
        {"same-origin", "", "", 5000, false},
        {"", "", "", 5000, false},
        // Our page reached as localhost links to 127.0.0.1: another site to a browser.
        {"cross-site", "", "http://localhost:4775/?s=path&p=0&q=report", 5000, false},
        {"cross-site", "http://LOCALHOST:4775", "", 5000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + c.origin + " " + c.referer + " " +
                     std::to_string(c.peerPort));
        for (const QByteArray& target :
             {QByteArray("/?s=relevancy&p=0&q=report"), QByteArray("/?s=relevancy&p=0&q=a"),
              QByteArray("/?s=name&p=0&q=report"), opening, QByteArray("/images/logo.gif")}) {
            m_searches = 0;
            const size_t balloons = m_services.balloons().size();
            const size_t opened = m_services.opened().size();
            ResultsRequest request;
            request.peer = QStringLiteral("127.0.0.1");
            request.peerPort = c.peerPort;
            request.host = kHost;
            request.target = target;
            request.secFetchSite = c.site;
            request.origin = c.origin;
            request.referer = c.referer;
            const ResultsAnswer answer = m_handler.SeverCommandGet(request);
            if (c.refused) {
                EXPECT_EQ(answer.status, 403) << target.toStdString();
                EXPECT_EQ(answer.body, ResultsRequestHandler::kAccessDenied);
                EXPECT_EQ(m_searches, 0);
                EXPECT_EQ(m_services.balloons().size(), balloons);
                EXPECT_EQ(m_services.opened().size(), opened);
            } else {
                EXPECT_NE(answer.body, ResultsRequestHandler::kAccessDenied);
            }
        }
    }
}

// + decodes to a blank and %26 to &. The text is shown HTML-escaped, re-encoded as R%26D%20x in
// hit links, and the rows are listed in reverse of their delivery order.
TEST_F(ResultsRequestHandlerTest, PlusIsABlankAndEscapesArriveDecoded)
{
    const QString page = body("/?s=relevancy&p=0&q=R%26D+x");
    EXPECT_TRUE(page.contains(QStringLiteral("<i>R&amp;D x</i>")));
    // The best hit, delivered last, leads.
    const qsizetype a = page.indexOf(QLatin1String(">A.txt<"));
    const qsizetype b = page.indexOf(QLatin1String(">B.txt<"));
    const qsizetype c = page.indexOf(QLatin1String(">C.txt<"));
    EXPECT_TRUE(a >= 0 && a < b && b < c);
    EXPECT_TRUE(page.contains(QStringLiteral("?q=R%26D%20x&s=relevancy&p=0&run=")));
}

// A run link opens its file only with the matching token and for a path among the current results.
// Without a token the results page is still answered, but nothing opens; a wrong token, a path
// outside the results or one climbing out with .. opens nothing either. With a bogus s the answer
// is kDefaultBody, and with p=zz a 500, yet each still opens the hit, bringing the count to three.
TEST_F(ResultsRequestHandlerTest, HitsOpenOnlyFromTheirOwnLinks)
{
    body("/?s=relevancy&p=0&q=report");
    const QByteArray hit = "/home/user/docs/hit7.txt";
    const QByteArray page = "/?q=report&s=relevancy&p=0&run=" + hit;

    EXPECT_TRUE(body(page + "&token=" + kToken.toUtf8()).contains("<i>report</i>"));
    EXPECT_TRUE(body(page).contains("<i>report</i>"));
    body(page + "&token=guess");
    body("/?q=report&s=relevancy&p=0&run=/etc/passwd&token=" + kToken.toUtf8());
    body("/?q=report&s=relevancy&p=0&run=%2Fhome%2Fuser%2Fdocs%2F..%2F..%2F..%2Fetc%2Fpasswd"
         "&token=" +
         kToken.toUtf8());
    ASSERT_EQ(m_services.opened().size(), 1);
    EXPECT_EQ(m_services.opened()[0], QString::fromUtf8(hit));

    // The hit opens even when the request is then refused.
    const ResultsAnswer refused =
        get("/?q=report&s=bogus&p=0&run=" + hit + "&token=" + kToken.toUtf8());
    EXPECT_EQ(refused.body, ResultsRequestHandler::kDefaultBody);
    EXPECT_EQ(get("/?q=report&s=relevancy&p=zz&run=" + hit + "&token=" + kToken.toUtf8()).status,
              500);
    EXPECT_EQ(m_services.opened().size(), 3);
}

// The hit link is taken from the page and requested as it stands, so the +, &, blank, # and % in
// the path must survive the page's encoding and the handler's decoding. The folder link opens the
// parent, /home/u. A folder outside the results or a wrong token adds nothing to opened.
TEST_F(ResultsRequestHandlerTest, LinksOfAPageLeadBackToIt)
{
    // A path with every awkward character survives the trip through the link.
    const QString path = QStringLiteral("/home/u/a+b & c #1 100%.txt");
    m_index[QStringLiteral("odd")] =
        indexResult({{QStringLiteral("a+b & c #1 100%.txt"), 5, 39087.0, path}});
    const QString page = body("/?s=relevancy&p=0&q=odd");
    const QString hitLink = QStringLiteral("<h4>1.&nbsp;<a href=\"http://127.0.0.1:4775");
    ASSERT_GE(page.indexOf(hitLink), 0);
    const qsizetype start = page.indexOf(hitLink) + hitLink.size();
    const QString link = page.mid(start, page.indexOf(QLatin1Char('"'), start) - start);
    get(link.toUtf8());
    ASSERT_EQ(m_services.opened().size(), 1);
    EXPECT_EQ(m_services.opened()[0], path);

    // The folder link beside it opens the folder holding the hit, under the
    // same rule: with our token, and only for a file of the current results.
    const QString folderLink = QStringLiteral("<a class=\"folder\" href=\"http://127.0.0.1:4775");
    ASSERT_GE(page.indexOf(folderLink), 0);
    const qsizetype folderStart = page.indexOf(folderLink) + folderLink.size();
    const QString toFolder =
        page.mid(folderStart, page.indexOf(QLatin1Char('"'), folderStart) - folderStart);
    EXPECT_TRUE(body(toFolder.toUtf8()).contains("<i>odd</i>"));
    body("/?q=odd&s=relevancy&p=0&folder=/etc/passwd&token=" + kToken.toUtf8());
    body(QString(toFolder).replace(kToken, QStringLiteral("guess")).toUtf8());
    EXPECT_EQ(m_services.opened(), QStringList({path, QStringLiteral("/home/u")}));
}

// A text the parser rejects gets status 200, a page giving the reason and zero counts, and never
// reaches the index. The size> message counts characters from 1, so position 8 is where size>
// starts in report size>big, and it is shown HTML-escaped.
TEST_F(ResultsRequestHandlerTest, ATextThatCannotBeReadGetsAPageSayingWhy)
{
    m_index[QStringLiteral("mangled")] = indexResult({});
    const struct
    {
        QByteArray target;
        const char* says;
    } cases[] = {
        {"/?s=relevancy&p=0&q=report+size%3Ebig",
         "size&gt; needs a size such as 10M, 200k or 1.5G (at character 8: size&gt;big)"},
        {"/?s=relevancy&p=0&q=-draft", "nothing to look for"},
    };
    for (const auto& c : cases) {
        const ResultsAnswer answer = get(c.target);
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.body.contains("<h3>The search text cannot be read</h3>"));
        EXPECT_TRUE(answer.body.contains(c.says)) << answer.body.constData();
        EXPECT_TRUE(answer.body.contains("Results: <b> 0 </b>"));
    }
    EXPECT_EQ(m_searches, 0);
}

// A two-word text that is no query is searched as the exact phrase and then as all the words
// joined by AND, keyed in typed order. When the phrase finds one file and the words find three,
// the page links the other 2 with m=all. When the phrase finds none, the No Results page names all
// 3 and links the words.
TEST_F(ResultsRequestHandlerTest, AllTheWordsOfferedBesideThePhraseAndAsPagesOfTheirOwn)
{
    // "budget report" stands as a phrase in a.txt; both words stand in three files.
    m_index[QStringLiteral("budget report")] =
        indexResult({indexRow(QStringLiteral("a.txt"), 1, 1.0)});
    const StatementResult allThree = indexResult({indexRow(QStringLiteral("c.txt"), 3, 1.0),
                                                  indexRow(QStringLiteral("b.txt"), 2, 1.0),
                                                  indexRow(QStringLiteral("a.txt"), 1, 1.0)});
    m_index[QStringLiteral("budget\" AND \"report")] = allThree;
    m_index[QStringLiteral("report\" AND \"budget")] = allThree;

    const QString withPhrase = body("/?s=relevancy&p=0&q=budget+report");
    EXPECT_TRUE(withPhrase.contains(QStringLiteral(">a.txt</a>")));
    EXPECT_TRUE(withPhrase.contains(
        QStringLiteral("<div class=\"all-words\"><a "
                       "href=\"http://127.0.0.1:4775/?s=relevancy&p=0&q=budget%20report"
                       "&m=all\">Also 2 more files with all the words</a></div>")))
        << withPhrase.toStdString();

    const QString noPhrase = body("/?s=relevancy&p=0&q=report+budget");
    EXPECT_TRUE(noPhrase.contains(QStringLiteral(
        "<h3>No Results</h3>\r\n<div class=\"all-words\">No file holds the exact phrase. 3 files "
        "hold all the words: <a href=\"http://127.0.0.1:4775/?s=relevancy&p=0&q=report%20budget"
        "&m=all\"><i>report budget</i></a></div>")))
        << noPhrase.toStdString();

    // The link's page is a results page like any: counts, sorting, paging, hits that open.
    const QString all = body("/?s=size&p=0&q=report+budget&m=all");
    EXPECT_TRUE(all.contains(QStringLiteral("Results: <b>0 - 3</b> from <b>3</b>")));
    EXPECT_LT(all.indexOf(QStringLiteral(">a.txt<")), all.indexOf(QStringLiteral(">c.txt<")));
    EXPECT_TRUE(all.contains(QStringLiteral(
        "<a "
        "href=\"http://127.0.0.1:4775/?s=relevancy&p=0&q=report%20budget&m=all\">relevancy</a>")));
    EXPECT_TRUE(all.contains(QStringLiteral("?q=report%20budget&s=size&p=0&m=all&run=")));
    EXPECT_FALSE(all.contains(QStringLiteral("class=\"all-words\"")));
    get("/?q=report%20budget&s=size&p=0&m=all&run=/home/user/docs/b.txt&token=" + kToken.toUtf8());
    EXPECT_EQ(m_services.opened(), QStringList({QStringLiteral("/home/user/docs/b.txt")}));

    // One word, or a query, has nothing more to offer: no second search.
    const int searches = m_searches;
    EXPECT_FALSE(
        body("/?s=relevancy&p=0&q=budget").contains(QStringLiteral("class=\"all-words\"")));
    EXPECT_FALSE(
        body("/?s=relevancy&p=0&q=budget+-draft").contains(QStringLiteral("class=\"all-words\"")));
    EXPECT_EQ(m_searches, searches + 2);
}

// x is too short to search, so the three pages cost only two searches. /search-tips answers 200
// and lists query examples, with > escaped as &gt;.
TEST_F(ResultsRequestHandlerTest, SearchTipsAreLinkedFromEveryResultsPage)
{
    for (const QByteArray& target :
         {QByteArray("/?s=relevancy&p=0&q=report"), QByteArray("/?s=relevancy&p=0&q=nothing"),
          QByteArray("/?s=relevancy&p=0&q=x")})
        EXPECT_TRUE(
            body(target).contains("<a class=\"tips\" href=\"/search-tips\">Search tips</a>"))
            << target.constData();
    const ResultsAnswer tips = get("/search-tips");
    EXPECT_EQ(tips.status, 200);
    for (const char* example : {"ext:pdf", "type:picture", "in:~/Documents", "after:2024-05-01",
                                "size&gt;10M", "repo*", "invoice OR receipt", "-draft"})
        EXPECT_TRUE(tips.body.contains(example)) << example;
    EXPECT_EQ(m_searches, 2);
}

// A file whose name is no UTF-8 (Latin-1 "café") is found in the catalogue, and
// its link brings the very bytes of its path back to the opener.
TEST(ResultsRequestHandlerCatalogueTest, NameThatIsNoUtf8OpensTheVeryFile)
{
    TestFolder folder;
    const QString catalogPath = folder.filePath(QStringLiteral("catalog.db"));
    const std::string latin = "/home/u/caf\xe9 menu.txt";
    {
        FileCatalog catalog(catalogPath);
        catalog.open();
        catalog.put(latin, "caf\xe9 menu.txt", FileStamp{12, 1, 1, 1}, "daily specials");
        catalog.put("/home/u/caf\xc3\xa9 menu.txt", "caf\xc3\xa9 menu.txt", FileStamp{13, 1, 1, 2},
                    "daily specials");
    }
    RecordingServices services;
    ResultsRequestHandler handler(IndexQuery(CatalogSource::of(StatementProvider(catalogPath))),
                                  ResultPages(&UrlEncoding::encodeWebAddress, kToken, QLocale::c()),
                                  services, folder.filePath(QStringLiteral("images")),
                                  [](const QString&, int, int) { return true; });
    const auto get = [&](const QByteArray& target) {
        ResultsRequest request;
        request.peer = QStringLiteral("127.0.0.1");
        request.host = kHost;
        request.target = target;
        return QString::fromUtf8(handler.SeverCommandGet(request).body);
    };
    const QString page = get("/?s=relevancy&p=0&q=daily+specials");
    const QString link = QStringLiteral("&run=/home/u/caf%E9%20menu.txt&token=") + kToken;
    ASSERT_TRUE(page.contains(link)) << page.toStdString();
    get("/?q=daily%20specials&s=relevancy&p=0" + link.toUtf8());
    ASSERT_EQ(services.openedFiles().size(), 1u);
    EXPECT_EQ(services.openedFiles()[0].toStdString(), latin);
    // Its UTF-8 namesake is another file, opened as itself.
    get("/?q=daily%20specials&s=relevancy&p=0&run=/home/u/caf%C3%A9%20menu.txt&token=" +
        kToken.toUtf8());
    ASSERT_EQ(services.openedFiles().size(), 2u);
    EXPECT_EQ(services.openedFiles()[1], "/home/u/caf\xc3\xa9 menu.txt");
}

// Each hit shows the passage of its kept text that holds the search, escaped
// with the words in bold; a file found by its name, or whose text changed or
// went since the search, shows no passage of what it held.
TEST(ResultsRequestHandlerCatalogueTest, HitsShowExcerptsOfTheirTextOnly)
{
    TestFolder folder;
    const QString catalogPath = folder.filePath(QStringLiteral("catalog.db"));
    FileCatalog catalog(catalogPath);
    catalog.open();
    catalog.put("/d/plan.txt", "plan.txt", FileStamp{1, 1, 1, 1},
                "<script>alert(1)</script> The Budget   Report for 2023 & beyond.");
    catalog.put("/d/budget report.txt", "budget report.txt", FileStamp{2, 1, 1, 2},
                "nothing to see here");
    catalog.put("/d/old.txt", "old.txt", FileStamp{3, 1, 1, 3}, "old budget report zanzibar");
    catalog.put("/d/gone.txt", "gone.txt", FileStamp{4, 1, 1, 4}, "gone budget report quixote");
    // Longer than the start the catalogue keeps of a text.
    std::string longText = "A budget report opens a long text.";
    while (longText.size() < 3 * StoredText::kKeptBytes)
        longText += " more words";
    catalog.put("/d/long.txt", "long.txt", FileStamp{6, 1, 1, 6}, longText);

    RecordingServices services;
    auto version = std::make_shared<CatalogVersion>(catalogPath);
    ResultsRequestHandler handler(
        IndexQuery(CatalogSource::of(StatementProvider(catalogPath),
                                     [version] { return version->current(); })),
        ResultPages(&UrlEncoding::encodeWebAddress, kToken, QLocale::c()), services,
        folder.filePath(QStringLiteral("images")), [](const QString&, int, int) { return true; });
    const auto page = [&](const char* target = "/?s=filename&p=0&q=budget+report") {
        ResultsRequest request;
        request.peer = QStringLiteral("127.0.0.1");
        request.host = kHost;
        request.target = target;
        return QString::fromUtf8(handler.SeverCommandGet(request).body);
    };
    // The script tag is escaped, the run of blanks collapses to one, and the matched words are
    // bold with their case kept.
    const QString first = page();
    EXPECT_TRUE(first.contains(QStringLiteral(
        "<p class=\"excerpt\">&lt;script&gt;alert(1)&lt;/script&gt; The <b>Budget</b> "
        "<b>Report</b> for 2023 &amp; beyond.</p>")))
        << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(first.contains(QStringLiteral(
        "<p class=\"excerpt\">A <b>budget</b> <b>report</b> opens a long text. more words")))
        << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("nothing to see")));
    // plan, old, gone and long show one excerpt each; the file found by name shows none.
    EXPECT_EQ(first.count(QStringLiteral("class=\"excerpt\"")), 4);
    EXPECT_EQ(page(), first); // the search already made, its excerpts kept

    // A query marks what it looks for, not what it leaves out; all-words pages mark each word.
    const QString query = page("/?s=filename&p=0&q=beyond+repo*+-zanzibar");
    EXPECT_TRUE(
        query.contains(QStringLiteral("The Budget <b>Report</b> for 2023 &amp; <b>beyond</b>.")))
        << query.toStdString();
    const QString allWords = page("/?s=filename&p=0&q=report+budget&m=all");
    EXPECT_TRUE(allWords.contains(QStringLiteral("old <b>budget</b> <b>report</b> zanzibar")))
        << allWords.toStdString();

    // Changed and removed after the search.
    catalog.put("/d/old.txt", "old.txt", FileStamp{5, 1, 1, 3}, "new words only");
    catalog.remove(catalog.find("/d/gone.txt")->id);
    const QString later = page();
    EXPECT_FALSE(later.contains(QStringLiteral("old.txt")));
    EXPECT_FALSE(later.contains(QStringLiteral("gone.txt")));
    for (const char* old : {"zanzibar", "quixote", "new words"})
        EXPECT_FALSE(later.contains(QLatin1String(old))) << old;
    // Only plan and long keep excerpts; old and gone leave the results entirely.
    EXPECT_EQ(later.count(QStringLiteral("class=\"excerpt\"")), 2);
}

// A urlencoded form body sent to / is read as if its fields were the query string.
TEST_F(ResultsRequestHandlerTest, FormPostsAreReadLikeQueries)
{
    ResultsRequest request;
    request.peer = QStringLiteral("127.0.0.1");
    request.host = kHost;
    request.target = "/";
    request.contentType = "application/x-www-form-urlencoded";
    request.body = "s=relevancy&p=0&q=report";
    EXPECT_TRUE(m_handler.SeverCommandGet(request).body.contains("<b>40</b>"));
}

// With 20 per page, the first page of the 40 report hits counts 0 - 20.
TEST_F(ResultsRequestHandlerTest, PageSizeComesFromTheSetting)
{
    m_handler.setPagesPer(20);
    EXPECT_TRUE(body("/?s=relevancy&p=0&q=report").contains("Results: <b>0 - 20</b>"));
}

} // namespace
