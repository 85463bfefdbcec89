#pragma once

#include <QByteArray>
#include <QString>

namespace quenzo {

// One HTTPS POST: the address is complete and already encoded, the body is sent as it stands.
struct HttpRequest {
    QByteArray url;
    // Value of the Authorization header.
    QByteArray authorization;
    QByteArray contentType;
    QByteArray body;
};

struct HttpReply {
    // False when no reply arrived: the request failed in transport or ran out of time.
    bool received = false;
    int status = 0;
    QByteArray body;
    // Why no reply arrived, as the HTTP client tells it. Never holds the request.
    QString error;
};

// The HTTPS client of the SMS gateway. `post` blocks until the reply or a failure; it may be
// called from several threads at once. It sends no header besides the authorisation, the
// content type and what HTTP itself needs, and follows no redirect.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpReply post(const HttpRequest& request) = 0;
};

} // namespace quenzo
