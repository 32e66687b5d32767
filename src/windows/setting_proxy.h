#pragma once
// The proxy OpenVPN uses, written into its template ("template.ovpn") as one
// "http-proxy <host> <port>" line directly after the template's comment line
// ";http-proxy [proxy server] [proxy port #]".
//
// Only checked values reach the file: a host name (letters, digits, "-",
// dots between labels), an IPv4 address or an IPv6 address (typed with or
// without brackets, written without them), and a port of 1 to 65535. So no
// input can add a line or a quote to the template.
//
// UI thread (the settings window); the pure functions any thread.
#include <optional>
#include <string>
#include <string_view>

// The proxy last written into the template, for this run only: every run
// starts with mode 0 whatever the template holds. UI thread.
struct ProxyInEffect {
  int mode = 0;        // 0 none, 1 the browser's proxy, 2 set by hand
  std::string server;  // as typed (mode 2) or as found (mode 1)
  std::string port;
};
ProxyInEffect& ProxyState();

struct ProxyEndpoint {
  std::string host;  // as the template needs it (an IPv6 address without brackets)
  std::string port;
};

// The host as written into the template, or nullopt when `text` is not a
// host name, IPv4 or IPv6 address.
std::optional<std::string> ProxyHostForTemplate(std::string_view text);
// Digits only, 1 to 65535.
bool IsValidProxyPort(std::string_view text);

// The proxy for OpenVPN from the browser's list ("host:port", "[v6]:port",
// "http=a:1;https=b:2;socks=c:3", items split by ";" or blanks, an optional
// "http://"): the "http=" entry, else a plain entry, else the "https=" entry
// (socks proxies are not HTTP proxies). nullopt when none is usable.
std::optional<ProxyEndpoint> ProxyFromBrowserList(std::string_view list);

// `text` with its proxy line replaced by `proxy` (none: removed). Only active
// "http-proxy" lines directly after the comment line are replaced; the line
// break of the comment line is kept. nullopt when the comment line is missing.
std::optional<std::string> TemplateWithProxy(std::string_view text, const ProxyEndpoint* proxy);

enum class TemplateResult { Ok, Missing, CannotOpen, Incomplete, CannotWrite };
// Rewrites the template file at `path` (replaced in one step).
TemplateResult WriteTemplateProxy(const std::string& path, const ProxyEndpoint* proxy);
