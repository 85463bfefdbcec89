/*
 * Sends the gateway's requests to a local test server through the real libcurl transport. One host
 * name, host_, feeds both the check in post() and the connection mapping, so what post() lets
 * through is what the mapping covers.
 */
#include "LoopbackHttpsTransport.h"

#include "HttpsTestServer.h"
#include "platform/sms/CurlLibrary.h"
#include "services/Services.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace quenzo::test {

namespace {

CurlHttpTransport::Options loopbackOptions(const QString& host, int port, const QString& caFile,
                                           std::chrono::milliseconds totalTimeout) {
    // Made on the first transport, on the test's own thread before any transfer.
    static const CurlLibrary library;
    CurlHttpTransport::Options options;
    options.caFile = caFile;
    options.connectTo = {host.toLatin1() + ":443:127.0.0.1:" + QByteArray::number(port)};
    options.environmentProxy = false;
    options.loopbackOnly = true;
    // Connecting may not outlast the whole transfer: a total of 200 ms also caps a longer connect
    // timeout at 200 ms.
    options.connectTimeout = std::min(options.connectTimeout, totalTimeout);
    options.totalTimeout = totalTimeout;
    return options;
}

} // namespace

LoopbackHttpsTransport::LoopbackHttpsTransport(const HttpsTestServer& server)
    : LoopbackHttpsTransport(server.port(), server.caFile()) {}

// host_ is declared before curl_ and so is ready when loopbackOptions() reads it.
LoopbackHttpsTransport::LoopbackHttpsTransport(int port, const QString& caFile,
                                               std::chrono::milliseconds totalTimeout)
    : host_(HttpsTestServer::defaultHostName())
    , curl_(loopbackOptions(host_, port, caFile, totalTimeout)) {
    Services::setHttpTransport(this);
}

LoopbackHttpsTransport::~LoopbackHttpsTransport() {
    Services::setHttpTransport(nullptr);
}

HttpReply LoopbackHttpsTransport::post(const HttpRequest& request) {
    const QUrl url(QString::fromLatin1(request.url), QUrl::StrictMode);
    // A URL without a port counts as 443. One that strict parsing rejects has an empty scheme and
    // is refused too.
    if (url.scheme() != QLatin1String("https") || url.host() != host_ || url.port(443) != 443) {
        ++refused_;
        ADD_FAILURE() << "refused a request for " << url.scheme().toStdString() << "://"
                      << url.host().toStdString() << ":" << url.port(443) << ": only "
                      << host_.toStdString() << ":443 is mapped to the loopback";
        return {false, 0, {}, QStringLiteral("refused: not mapped to the loopback")};
    }
    return curl_.post(request);
}

} // namespace quenzo::test
