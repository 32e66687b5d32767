#pragma once
// The service's web site, for a whole start of the client against this
// service: version files, the pages behind the [URL] keys, the notice
// pages and the two account pages the sign-in window links to.
//
//   /site/version/<name>.ini   version files, rendered from the templates in
//                              the site folder when the service starts
//   /member.php?mod=register&fromuid=<refer>                  register page
//   /member.php?mod=logging&action=login&viewlostpw=1          lost password
//   /page.php?name=<my|pay|credit>&p=<token>   account pages: the token (the
//                              client's scrambled "username=..;password=..")
//                              must decode, and the page shows its user
//   /page.php?name=<nav|help>  pages the client opens without a token
//   /notice.php?page=notice_<key>&p=srvid=..;username=..;password=..;expire=..
//                              notices: keys "spring" (the advertisement of
//                              the version files), "become_vip", "expire"
// Every page carries links that ask for a new window ("inline:pay",
// "inline:credit" and an outside address). Anything else under these paths
// is answered 400 with the reason.
//
// Templates (site folder, version/*.ini) may hold:
//   {{base}}           http://127.0.0.1:<port>
//   {{stored:<path>}}  the stored form of {{base}}<path>
//   {{sha256:<name>}}  the digest of an update file of the update tree
// An unknown marker, an unclosed one or an update file that does not exist
// fails the start with the reason.
//
// Threads: Load once before serving; Serve from the server's threads
// (reads only).
#include <map>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace devservice {

class Site {
 public:
  // Renders the templates of `folder` for `port`; throws std::runtime_error.
  void Load(const std::string& folder, int port);
  // true when the request belongs to the site (and `res` was filled).
  bool Serve(const httplib::Request& req, httplib::Response& res) const;

  // The rendered text of one template (tests), or "" when there is none.
  std::string Rendered(const std::string& path) const;

 private:
  std::map<std::string, std::string> files_;  // "/site/version/x.ini" -> text
};

// One template rendered for `port`; throws std::runtime_error with the reason.
std::string RenderTemplate(const std::string& text, int port);

}  // namespace devservice
