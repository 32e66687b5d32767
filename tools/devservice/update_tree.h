#pragma once
// The update side of the service: version files whose [URL] values point
// back at this service, and the files they offer for download.
//
//   /_update/<scenario>/version.ini   a version file, generated per port
//   /_update/files/<name>             the update files ("/" separated)
//
// Scenarios ([FILES] and what else the file carries):
//   current     volan.exe=2.0.5 update.exe=1.1 a\b.dll=1.1 new.dll=1.0,
//               [SHA256] for each file
//   nodownload  as current without "downloadURL"
//   fail        volan.exe=2.0.5 a\b.dll=1.1 fail.dll=1.0 (fail.dll answers 500)
//   badhash     a\b.dll=1.1 badhash.dll=1.0 (its listed digest is not the body's)
//   badname     a\b.dll=1.1 ..\evil.dll=1.0
//   badupdater  volan.exe=2.0.5 update.exe=1.2 (its listed digest is not the body's)
// Every version file has [URL] versionURL (itself), loginURL
// (<service>/login.php) and downloadURL (<service>/_update/files, no
// trailing "/"), in the stored form the client decodes.
//
// Threads: any (pure functions of the request).
#include <string>

namespace httplib {
struct Response;
}

namespace devservice {

// true when `path` belongs to the update tree (and `res` was filled).
bool ServeUpdateTree(const std::string& path, int port, httplib::Response& res);

// Plain URL -> stored form (letters and digits only), as the service's
// tooling writes version files.
std::string StoreUrlValue(const std::string& plain);

// The body /_update/files/<name> serves; empty when there is none.
std::string UpdateFileBody(const std::string& name);

// Lower-case hex SHA-256 of `bytes`, as [SHA256] lists it.
std::string Sha256Hex(const std::string& bytes);

}  // namespace devservice
