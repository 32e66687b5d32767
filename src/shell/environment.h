#pragma once
// The start-up environment: OS version, config folder, language, log and
// the browser proxy probe. Main (UI) thread at start-up; IsVistaOrLater and
// ProxyString may be read from any thread once start-up has run them.
#include <functional>
#include <string>

// True when the OS major version is above 5 (read once, then cached).
bool IsVistaOrLater();

// In order: the IPsec policy check (given by the routing code; may be
// empty), the config folder (created when missing; on failure nothing else
// happens: no language, no log), config.ini (created holding only
// [Setting] language=<system language> when missing), the language of its
// "language" key, the log with the system-type line, and the proxy probe.
void InitEnvironment(const std::function<void()>& checkIpsecPolicy = {});

// "系统类型 64 bit" on a 64-bit system (a 64-bit process, or a 32-bit one
// under WOW64), else "系统类型 32 bit".
std::string SystemTypeLine();

// Reads the user's browser proxy into ProxyString() and logs it.
void ProbeProxySettings();

// The browser proxy server list found at start; empty when none.
const std::string& ProxyString();
