/*
 * Runs the web server of an opened library and requests document files from it over HTTP.
 * Addresses come from the library itself, are cut down to path and query, and go to the local port
 * through get(), which returns status, body and type for comparison. Valid requests come first,
 * then variations that differ in one respect and must give 404.
 */
#include "LibraryFixture.h"

#include "library/zqWebServer.h"

#include "sync/SyncAssetUrl.h"

#include <QUrl>
#include <QUrlQuery>

#include <httplib.h>

namespace {

using namespace librarytest;

// A status of 0 means that no response came at all, which keeps a failed connection apart from a
// refusal such as 404.
struct Answer
{
    int status = 0;
    std::string body;
    std::string type;
};

// Asks the library's server from a worker thread while the main loop answers the lookups.
Answer get(int port, const QString& pathAndQuery, const std::string& host = {})
{
    Answer answer;
    EXPECT_TRUE(testsupport::runOnWorker([&] {
        httplib::Client client("127.0.0.1", port);
        httplib::Headers headers;
        // Without a given host, httplib fills in the header from the address it connects to.
        if (!host.empty())
            headers.emplace("Host", host);
        if (auto result = client.Get(pathAndQuery.toStdString(), headers)) {
            answer.status = result->status;
            answer.body = result->body;
            answer.type = result->get_header_value("Content-Type");
        }
    }));
    return answer;
}

// Drops scheme, host and port, which the client already has, and keeps the query because it
// carries the token. An address ending in "/a?t=x" gives "/a?t=x".
QString pathAndQuery(const QString& url)
{
    const QUrl parsed(url);
    return parsed.path() + QLatin1Char('?') + parsed.query();
}

class LibraryWebServerTest : public LibraryFixture
{
};

TEST_F(LibraryWebServerTest, ServesTheDocumentsFilesOfTheOpenLibraryOnly)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const int port = library->webserverPort();
    ASSERT_GT(port, 0);
    const QString uid = addDocument(*library, QStringLiteral("Served"), pdfBytes("served"), QByteArray("PNG served"));

    const QString root = library->webserver()->rootURL();
    EXPECT_EQ(get(port, pathAndQuery(root)).status, 200);

    // The second argument of assetURL() picks the file: false for the PDF, true for the original.
    // Each must come back with its own bytes and content type.
    const Answer pdf = get(port, pathAndQuery(library->assetURL(uid, false)));
    EXPECT_EQ(pdf.status, 200);
    EXPECT_EQ(QByteArray::fromStdString(pdf.body), pdfBytes("served"));
    EXPECT_EQ(pdf.type, "application/pdf");
    const Answer original = get(port, pathAndQuery(library->assetURL(uid, true)));
    EXPECT_EQ(original.status, 200);
    EXPECT_EQ(original.body, "PNG served");
    EXPECT_EQ(original.type, "image/png");

    // Refusals: another token, a foreign host, a document that does not exist.
    QUrl wrongToken(library->assetURL(uid, false));
    // Just the token is replaced and the rest of the address stays valid, so the 404 can be put
    // down to the token.
    QUrlQuery query(wrongToken);
    query.removeQueryItem(zqWebServer::tokenParameter());
    query.addQueryItem(zqWebServer::tokenParameter(), QStringLiteral("guess"));
    wrongToken.setQuery(query);
    EXPECT_EQ(get(port, pathAndQuery(wrongToken.toString())).status, 404);
    // The connection still goes to the local address; only the Host header names another host.
    EXPECT_EQ(get(port, pathAndQuery(library->assetURL(uid, false)), "evil.example:" + std::to_string(port)).status,
              404);
    EXPECT_EQ(get(port, pathAndQuery(library->assetURL(QStringLiteral("nosuchdocument"), false))).status, 404);

    // A link in the package that leads out of it is never followed.
    const QString outside = this->root.filePath(QStringLiteral("secret.pdf"));
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdfBytes("secret"));
    }
    const QString client = library->sync()->localClientId();
    // Reserving a number through the sync object gives the link its own place among the client's
    // assets, at the path where a stored asset of that number would lie.
    const qint64 index = library->sync()->allocateAssetIndex();
    const QString linkPath = *assetFilePath(package, client, index, library->sync()->extForStorage());
    ASSERT_TRUE(QFile::link(outside, linkPath));
    // The asset info is computed from the same bytes the link leads to, so size and content agree
    // with the record and the link itself is left as the reason for the 404.
    DocumentSchema* linked = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
    linked->setZqAsset(assetUrl(
        client, index, assetInfo(pdfBytes("secret"), QStringLiteral("s.pdf"), QStringLiteral("application/pdf"))));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    const Answer leaked = get(port, pathAndQuery(library->assetURL(linked->uid(), false)));
    EXPECT_EQ(leaked.status, 404);
    EXPECT_TRUE(leaked.body.empty());

    // The JSON form of a document hands out addresses of this server that carry its token.
    const QString jsonUrl = document(*library, uid)
                                ->toJSONObject()
                                .value(QStringLiteral("asset"))
                                .toMap()
                                .value(QStringLiteral("url"))
                                .toString();
    // Equality with assetURL() ties the exported address to this server's port and token, and the
    // request after it shows that it works as it stands.
    EXPECT_EQ(jsonUrl, library->assetURL(uid, false));
    EXPECT_EQ(get(port, pathAndQuery(jsonUrl)).status, 200);

    library->close();
}

} // namespace
