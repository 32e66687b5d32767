#pragma once
// The browser proxy settings in WinHTTP's form, turned into what a
// transport that takes one proxy URL per request needs (the Linux one).
// Pure functions, any thread.
#include <string>

namespace platform {

// The proxy URL for one request from a WinHTTP proxy list ("host:port" for
// every scheme, or "http=host:port;https=host:port;socks=host:port", items
// split by ";" or blanks). The entry for the request's scheme wins, then a
// plain entry, then a socks entry ("socks5h://", names resolved by the
// proxy). Empty: no proxy for this request.
std::string ProxyForRequest(const std::string& list, bool secure);

// A WinHTTP bypass list (";" or blanks, "*.domain", "<local>") as a
// comma-separated no-proxy list of host names, domains and addresses.
// "<local>" (hosts without a dot) has no such form and is left out.
std::string BypassToNoProxy(const std::string& list);

}  // namespace platform
