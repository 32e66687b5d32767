#pragma once
// The process-wide connectors, at most one per kind: key 0 PPTP/L2TP
// (BaseVpner), 1 OpenVPN (OpenVpner), 2 IKEv2 (IpsecVpner), 3 SSTP
// (SstpVpner). The registry owns them until DestroyConnectors.
//
// Threads: UI thread (and the main thread at shutdown).
class Connector;

// The registry key of a protocol number, or -1 outside 0..7.
int ConnectorKey(int vpnType);

// The connector serving `vpnType` (created on first use), or null for a
// number outside 0..7 or when it could not be created. Handing out an existing
// connector makes it the current one of its class (s_pInstance).
Connector* CreateConnector(int vpnType);

// Destroys every connector through its own Destroy and empties the registry.
void DestroyConnectors();
