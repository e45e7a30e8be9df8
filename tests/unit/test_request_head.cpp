// Reading a request's head from what a connection has received so far:
// whole, not yet whole, too large for its limit, or not HTTP.
#include "services/RequestHead.h"

#include <gtest/gtest.h>

namespace {

using services::ReadRequestHead;
using services::TRequestHead;
using Kind = services::TRequestRead::Kind;

TEST(RequestHead, TellsAWholeHeadFromAPartAnOversizeAndAMalformedOne)
{
    const struct {
        const char* what;
        QByteArray bytes;
        qsizetype limit;
        Kind is;
        // Bytes up to and including the blank line. In the first case 17 for the request line, 9
        // for "Host: h\r\n" and 2 for the blank line give 28. Bare line feeds give 16 + 8 + 1 =
        // 25.
        qsizetype length; // of a whole head
    } cases[] = {
        {"whole", "GET /a HTTP/1.1\r\nHost: h\r\n\r\n", 100, Kind::Complete, 28},
        {"whole, the next request after it", "GET /a HTTP/1.1\r\nHost: h\r\n\r\nGET /b", 100, Kind::Complete, 28},
        {"bare line feeds", "GET /a HTTP/1.1\nHost: h\n\n", 100, Kind::Complete, 25},
        {"empty lines before it", "\r\n\r\nGET /a HTTP/1.1\r\n\r\n", 100, Kind::Complete, 23},
        {"exactly the limit", "GET /a HTTP/1.1\r\nHost: h\r\n\r\n", 28, Kind::Complete, 28},
        {"nothing yet", "", 100, Kind::Incomplete, 0},
        {"no blank line yet", "GET /a HTTP/1.1\r\nHost: h\r\n", 100, Kind::Incomplete, 0},
        {"half a line", "GET /a HT", 100, Kind::Incomplete, 0},
        {"one byte past the limit", "GET /a HTTP/1.1\r\nHost: h\r\n\r\n", 27, Kind::TooLarge, 0},
        {"the limit full, no end", "GET /aaaaaaaaaa", 15, Kind::TooLarge, 0},
        {"empty lines up to the limit", QByteArray(100, '\n'), 100, Kind::TooLarge, 0},
        {"no version", "GET /a\r\n\r\n", 100, Kind::Malformed, 0},
        {"HTTP/2", "GET /a HTTP/2.0\r\n\r\n", 100, Kind::Malformed, 0},
        {"two blanks", "GET  /a HTTP/1.1\r\n\r\n", 100, Kind::Malformed, 0},
        {"a control character in the path", "GET /a\x01 HTTP/1.1\r\n\r\n", 100, Kind::Malformed, 0},
        {"a field without colon", "GET /a HTTP/1.1\r\nHost h\r\n\r\n", 100, Kind::Malformed, 0},
        {"a blank before the colon", "GET /a HTTP/1.1\r\nHost : h\r\n\r\n", 100, Kind::Malformed, 0},
        {"a folded field", "GET /a HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 100, Kind::Malformed, 0},
        {"a lone carriage return", "GET /a HTTP/1.1\r\nX: a\rb\r\n\r\n", 100, Kind::Malformed, 0},
    };
    // Length is compared only for a complete head.
    for (const auto& c : cases) {
        const auto read = ReadRequestHead(c.bytes, c.limit);
        EXPECT_EQ(read.Is, c.is) << c.what;
        if (c.is == Kind::Complete) {
            EXPECT_EQ(read.Length, c.length) << c.what;
        }
    }
}

TEST(RequestHead, GivesTheRequestLineAndTheFields)
{
    // Field names match without regard to case, and values lose their surrounding blanks. Repeated
    // fields keep their order, and the target stays percent-encoded.
    const auto read = ReadRequestHead("HEAD /a%20b?x=1 HTTP/1.0\r\nHOST:  127.0.0.1:80 \r\nX-Two: 1\r\nx-two: 2\r\n\r\n", 1000);
    ASSERT_EQ(read.Is, Kind::Complete);
    EXPECT_EQ(read.Head.Method, "HEAD");
    EXPECT_EQ(read.Head.Target, "/a%20b?x=1");
    EXPECT_EQ(read.Head.MinorVersion, 0);
    EXPECT_EQ(read.Head.Values("host"), QByteArrayList{"127.0.0.1:80"});
    EXPECT_EQ(read.Head.Values("x-two"), (QByteArrayList{"1", "2"}));
}

TEST(RequestHead, SaysWhetherTheConnectionStaysAndABodyFollows)
{
    const struct {
        QByteArray head;
        bool keepsAlive;
        bool hasBody;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", true, false},
        {"GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", false, false},
        {"GET / HTTP/1.1\r\nConnection: upgrade, close\r\n\r\n", false, false},
        {"GET / HTTP/1.0\r\n\r\n", false, false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true, false},
        {"GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", true, false},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", true, true},
        {"POST / HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n", true, true},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", true, true},
    };
    for (const auto& c : cases) {
        const auto read = ReadRequestHead(c.head, 1000);
        ASSERT_EQ(read.Is, Kind::Complete) << c.head.toStdString();
        EXPECT_EQ(read.Head.KeepsAlive(), c.keepsAlive) << c.head.toStdString();
        EXPECT_EQ(read.Head.HasBody(), c.hasBody) << c.head.toStdString();
    }
}

} // namespace
