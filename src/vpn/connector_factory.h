#pragma once
// Construction of the connector classes for the registry. Threads: as the
// registry (UI thread).
class Connector;

// A new connector for registry key 0..3; null when out of memory.
Connector* NewConnector(int key);
// Makes `c`, the registry's connector for `key`, the current one of its
// class: BaseVpner::s_pInstance for keys 0, 2, 3; OpenVpner's for key 1.
void MakeCurrentConnector(int key, Connector* c);
