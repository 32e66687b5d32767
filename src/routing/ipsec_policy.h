#pragma once
// The remote-access service's IPsec policy for L2TP (the machine value
// "ProhibitIpSec"), the TCP/IP binding order of old systems, and which dialer
// protocols this system cannot offer.
//
// Threads: InitIpsecPolicy and RepairBindingOrder on the main thread at
// start-up; IsIpSecAllowed and WriteProhibitIpSec on the UI thread;
// IpsecAllowed is read on connect threads.
#include <atomic>
#include <string>
#include <string_view>

// True: L2TP entries are dialled with the pre-shared key.
extern std::atomic<bool> IpsecAllowed;

// False when the key cannot be opened; true when the value is absent or its
// first byte is 0.
bool IsIpSecAllowed();
// Writes "ProhibitIpSec" = 0 when IpsecAllowed, else 1. Silent on failure.
void WriteProhibitIpSec();
// At start-up: allows IPsec, resetting a prohibiting value to 0.
void InitIpsecPolicy();

// Moves "\Device\NdisWanIp" to the front of the TCP/IP "Bind" list (the
// strings before it follow in order, then those after it).
void RepairBindingOrder();
// The reordering on the raw list bytes; nullopt-like empty result when
// nothing changes.
std::string ReorderBindList(std::string_view bytes);

// "" from Vista on, else "IPSEC|SSTP", followed by the dialer protocols this
// system cannot dial (platform::UndialableProtocols), each named once:
// protocols left out of the choices.
std::string UnsupportedProtocols();
std::string UnsupportedProtocolsFor(bool vistaOrLater);
std::string UnsupportedProtocolsFor(bool vistaOrLater, std::string_view undialable);
