#include "feeds/HttpFetcher.h"

#include "feeds/FeedError.h"
#include "tests/feeds/StandInServer.h"

#include <gtest/gtest.h>

namespace {

class HttpFetcherTest : public ::testing::Test
{
protected:
    QString url(const char* path) const
    {
        return QString("http://%1%2").arg(m_server.host(), path);
    }

    StandInServer m_server;
    HttpFetcher m_fetcher{"127.0.0.1", StandInServer::closedPort()};
};

TEST_F(HttpFetcherTest, NamesTheProgramAndItsMakers)
{
    m_server.answer("/f", QByteArray("{}"));
    m_fetcher.download(url("/f"));
    // requestHeaders holds one entry per request received so far, so value(0) is this test's only
    // request.
    const QString agent = m_server.requestHeaders("User-Agent").value(0);
    EXPECT_EQ(agent, kUserAgent);
    EXPECT_TRUE(agent.startsWith("LanternflyDesktop/"));
    EXPECT_TRUE(agent.contains("http://"));
}

TEST_F(HttpFetcherTest, ConditionalRequestsAndCachingHeaders)
{
    StandInServer::Answer fresh{200, "{\"a\": 1}", "application/json"};
    fresh.headers = {{"Expires", "Thu, 26 Mar 2026 13:50:12 GMT"},
                     {"Last-Modified", "Thu, 26 Mar 2026 12:41:09 GMT"}};
    m_server.answer("/compact", fresh);
    const FetchAnswer first = m_fetcher.fetch({url("/compact"), {}});
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "{\"a\": 1}");
    EXPECT_EQ(first.expires, "Thu, 26 Mar 2026 13:50:12 GMT");
    EXPECT_EQ(first.lastModified, "Thu, 26 Mar 2026 12:41:09 GMT");

    StandInServer::Answer unchanged{304, ""};
    unchanged.headers = {{"Expires", "Thu, 26 Mar 2026 14:20:00 GMT"}};
    m_server.answer("/compact", unchanged);
    // The second request passes the first answer's Last-Modified text back as the condition. The
    // 304 is reported through notModified with an empty body, but it still carries the new
    // Expires.
    const FetchAnswer second = m_fetcher.fetch({url("/compact"), first.lastModified});
    EXPECT_TRUE(second.notModified());
    EXPECT_TRUE(second.body.isEmpty());
    EXPECT_EQ(second.expires, "Thu, 26 Mar 2026 14:20:00 GMT");
    // Exactly the text the server gave, and nothing when there is none.
    EXPECT_EQ(m_server.requestHeaders("If-Modified-Since"),
              (QStringList{"", "Thu, 26 Mar 2026 12:41:09 GMT"}));
    // A stored value that would start another header is not sent.
    m_fetcher.fetch({url("/compact"), "Thu\r\nX-Evil: 1"});
    // Index 2 is the third request. Both lookups being empty shows that the value containing a
    // line break was dropped whole, not split into two headers.
    EXPECT_EQ(m_server.requestHeaders("If-Modified-Since").value(2), "");
    EXPECT_EQ(m_server.requestHeaders("X-Evil").value(2), "");
}

TEST_F(HttpFetcherTest, StatusesAndRedirects)
{
    m_server.answer("/deprecated", StandInServer::Answer{203, "{}"});
    // A 203 still counts as success; a 429 and a redirect with nowhere to go are errors.
    EXPECT_EQ(m_fetcher.fetch({url("/deprecated"), {}}).status, 203);
    m_server.answer("/throttled", StandInServer::Answer{429, "slow down"});
    EXPECT_THROW(m_fetcher.fetch({url("/throttled"), {}}), FeedError);
    m_server.answer("/gone", StandInServer::Answer{301, ""}); // no Location
    EXPECT_THROW(m_fetcher.fetch({url("/gone"), {}}), FeedError);

    // Only the final answer's caching headers count.
    StandInServer::Answer moved{302, ""};
    moved.location = url("/final").toStdString();
    moved.headers = {{"Expires", "Thu, 01 Jan 2099 00:00:00 GMT"}};
    m_server.answer("/moved", moved);
    m_server.answer("/final", QByteArray("{}"));
    const FetchAnswer answer = m_fetcher.fetch({url("/moved"), {}});
    EXPECT_EQ(answer.body, "{}");
    // The Expires set on the 302 is not carried over to the answer from /final, which sets none.
    EXPECT_TRUE(answer.expires.isEmpty());
}

} // namespace
