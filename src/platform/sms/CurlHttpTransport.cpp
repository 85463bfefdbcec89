/*
 * Sends one HTTPS POST through a libcurl easy handle and returns the status and body, or an error
 * text, as an HttpReply. `post` builds the header and connect-to lists, sets the options, runs the
 * transfer and reads the status, while the callbacks above it collect the answer or vet the
 * address. libcurl keeps bare pointers to the lists, the request body, the error buffer and the
 * reply buffer, so all of them must outlive `curl_easy_perform`.
 */
#include "platform/sms/CurlHttpTransport.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

namespace quenzo {

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl calls this once per received chunk, so one reply may arrive in several calls and has to
// be appended. The return value must equal the bytes handed in: any other number makes libcurl
// abort the transfer with a write error.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Replaces libcurl's own socket creation; CURL_SOCKET_BAD makes the connection attempt fail.
// `sin_addr` is in network byte order, hence the `htonl`. IPv6 loopback is refused too, because
// its family is not AF_INET.
curl_socket_t openLoopbackOnly(void*, curlsocktype, curl_sockaddr* address) {
    if (address->family != AF_INET ||
        reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr.s_addr !=
            htonl(INADDR_LOOPBACK)) {
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype, address->protocol);
}

// `curl_slist_append` copies the text, so a temporary line is fine. On failure it returns null and
// leaves the old list intact, still owned by `list`.
bool append(List& list, const QByteArray& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (!grown) {
        return false;
    }
    // For a list that already has entries, `grown` is the same head pointer. Resetting without
    // releasing first would free the list just extended.
    list.release();
    list.reset(grown);
    return true;
}

HttpReply failure(const QString& why) {
    return {false, 0, {}, why};
}

} // namespace

CurlHttpTransport::CurlHttpTransport()
    : CurlHttpTransport(Options{}) {}

CurlHttpTransport::CurlHttpTransport(Options options)
    : options_(std::move(options)) {}

HttpReply CurlHttpTransport::post(const HttpRequest& request) {
    Easy easy(curl_easy_init());
    if (!easy) {
        return failure(QStringLiteral("The HTTPS client could not start"));
    }
    CURL* h = easy.get();

    List headers;
    // An empty "Accept:" or "Expect:" line removes curl's own header.
    if (!append(headers, "Authorization: " + request.authorization) ||
        !append(headers, "Content-Type: " + request.contentType) || !append(headers, "Accept:") ||
        !append(headers, "Expect:")) {
        return failure(QStringLiteral("Out of memory"));
    }
    List connectTo;
    for (const QByteArray& mapping : options_.connectTo) {
        if (!append(connectTo, mapping)) {
            return failure(QStringLiteral("Out of memory"));
        }
    }

    QByteArray body;
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray caFile = options_.caFile.toLocal8Bit();

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!caFile.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
        // Drops the default certificate directory, so that `caFile` alone decides which
        // authorities count.
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    if (connectTo) {
        curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo.get());
    }
    if (!options_.environmentProxy) {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    }
    if (options_.loopbackOnly) {
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, openLoopbackOnly);
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeout.count()));
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
    // The explicit size lets a body with zero bytes go out whole; without it libcurl would measure
    // the body with `strlen`.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        // The error buffer names the host or the certificate problem, never the request.
        return failure(QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)));
    }
    // An HTTP error is still a completed transfer: a 404 gives `true` with status 404, so callers
    // must check the status as well.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return {true, static_cast<int>(status), body, {}};
}

} // namespace quenzo
