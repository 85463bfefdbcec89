/*
 * Ties libcurl's global set-up and clean-up to one object's lifetime.
 */
#include "platform/sms/CurlLibrary.h"

#include <curl/curl.h>

namespace quenzo {

CurlLibrary::CurlLibrary() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlLibrary::~CurlLibrary() {
    curl_global_cleanup();
}

} // namespace quenzo
