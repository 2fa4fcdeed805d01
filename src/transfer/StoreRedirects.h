// StoreRedirects: the addresses of the download store, read with libcurl's URL API: whether an
// address is the store's (scheme, host, port), whether a redirect may be followed, and whether a
// proxy stands on the way. Pure functions of their texts and the environment; any thread.
#pragma once

#include <string>

namespace storeredirects {

/// The most redirects one store transfer follows.
constexpr long kMaxRedirects = 5;

/// True when `url` has the scheme, host and port of `origin` (default ports filled in).
bool sameOrigin(std::string const& origin, std::string const& url);
/// Why the redirect number `hop` (0 for the first) to `target` is not followed from a transfer of
/// the store at `origin`, for the failure text; empty when it may be followed.
std::string refusalOf(std::string const& origin, std::string const& target, long hop);
/// True when a proxy stands between us and `url`: the settings' own, or the environment's, which
/// libcurl reads (the lowercase http_proxy only, as libcurl does).
bool goesThroughProxy(bool settingsProxy, std::string const& url);

}  // namespace storeredirects
