#pragma once

#include "services/HttpTransport.h"

#include <QByteArrayList>
#include <QString>
#include <chrono>

namespace quenzo {

// The gateway's HTTPS client over libcurl, one easy handle per request. Only https is spoken,
// the certificate chain and the host name are always verified, no redirect is followed, and
// proxies are taken from the environment (https_proxy, no_proxy, ...). Nothing of the request
// is ever printed. Needs a CurlLibrary alive while it is used.
class CurlHttpTransport : public HttpTransport {
public:
    // What tests change; the application keeps the defaults.
    struct Options {
        // Certificates of the only authorities trusted; empty: the system store.
        QString caFile;
        // Connect-to mappings "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT".
        QByteArrayList connectTo;
        bool environmentProxy = true;
        // Refuse to open a connection to any address but 127.0.0.1.
        bool loopbackOnly = false;
        std::chrono::milliseconds connectTimeout{std::chrono::seconds(15)};
        std::chrono::milliseconds totalTimeout{std::chrono::seconds(60)};
    };

    CurlHttpTransport();
    explicit CurlHttpTransport(Options options);

    HttpReply post(const HttpRequest& request) override;

private:
    Options options_;
};

} // namespace quenzo
