/*
 * Decides whether a redirect may be followed and whether a request would go by way of a proxy.
 * refusalOf returns the reason for a refusal, or an empty string when the hop is allowed; it reads
 * the target with libcurl's URL parser and leaves the comparison with the starting address to
 * sameOrigin. Nothing is kept between calls, so the caller has to count the hops.
 */
#include "transfer/StoreRedirects.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace storeredirects {

namespace {

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// Scheme, host and port of `url` (the scheme's default port filled in); false when it has none.
bool originPartsOf(std::string const& url, std::string& scheme, std::string& host, std::string& port) {
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    // Once one part fails, ok stays false and the later calls do nothing, so a URL without a host
    // fails as a whole.
    auto part = [&](CURLUPart which, unsigned int flags, std::string& out) {
        char* text = nullptr;
        if (!ok || curl_url_get(parsed, which, &text, flags) != CURLUE_OK || !text) {
            ok = false;
            return;
        }
        out = lowercase(text);
        curl_free(text);
    };
    part(CURLUPART_SCHEME, 0, scheme);
    part(CURLUPART_HOST, 0, host);
    part(CURLUPART_PORT, CURLU_DEFAULT_PORT, port);
    curl_url_cleanup(parsed);
    return ok;
}

/// The scheme of `url` in lowercase, as libcurl's parser reads it; empty when it reads no URL there.
std::string schemeOfUrl(std::string const& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return {};
    std::string scheme;
    char* text = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &text, 0) == CURLUE_OK && text)
        scheme = lowercase(text);
    curl_free(text);
    curl_url_cleanup(parsed);
    return scheme;
}

}  // namespace

bool sameOrigin(std::string const& origin, std::string const& url) {
    std::string scheme[2], host[2], port[2];
    return originPartsOf(origin, scheme[0], host[0], port[0]) &&
           originPartsOf(url, scheme[1], host[1], port[1]) && scheme[0] == scheme[1] && host[0] == host[1] &&
           port[0] == port[1];
}

std::string refusalOf(std::string const& origin, std::string const& target, long hop) {
    std::string scheme = schemeOfUrl(target);
    std::string host, port;
    if (!scheme.empty() && scheme != "http" && scheme != "https")
        return "a redirect to another protocol was refused";
    if (!originPartsOf(target, scheme, host, port))
        return "a redirect to an address that is not valid was refused";
    if (scheme != "http" && scheme != "https") return "a redirect to another protocol was refused";
    if (!sameOrigin(origin, target)) return "a redirect outside the store was refused";
    // hop counts from zero: with a limit of 5, hop 4 passes and hop 5 is refused.
    if (hop + 1 > kMaxRedirects) return "more than " + std::to_string(kMaxRedirects) + " redirects";
    return {};
}

bool goesThroughProxy(bool settingsProxy, std::string const& url) {
    if (settingsProxy) return true;
    bool const secure = url.compare(0, 6, "https:") == 0;
    // For plain http the uppercase name is left blank and skipped, as libcurl itself ignores
    // HTTP_PROXY.
    for (char const* name :
         {secure ? "https_proxy" : "http_proxy", secure ? "HTTPS_PROXY" : "", "all_proxy", "ALL_PROXY"}) {
        char const* value = *name ? std::getenv(name) : nullptr;
        if (value && *value) return true;
    }
    return false;
}

}  // namespace storeredirects
