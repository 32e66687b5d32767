#include "service.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <openssl/ssl.h>

#include "sign_in_check.h"
#include "sign_in_codec.h"
#include "update_tree.h"

namespace devservice {
namespace {

// Empty segments are dropped, so "/a//b/" gives {"a", "b"}.
std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Rebuilds a path from segment `from` on, e.g. {"_x", "stall", "5", "f.txt"} from 3 gives
// "/f.txt"; with nothing left it gives "/".
std::string Join(const std::vector<std::string>& segs, size_t from) {
  std::string out;
  for (size_t i = from; i < segs.size(); ++i) out += "/" + segs[i];
  return out.empty() ? "/" : out;
}

// Non-negative decimal, or -1.
long long Number(const std::string& s) {
  // Twelve digits at most keep v well inside long long; callers treat -1 as "no number", so "-3"
  // or "" fail their range tests.
  if (s.empty() || s.size() > 12) return -1;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The byte at each body offset depends only on that offset (offset 27 is 'b'), so a client can
// check any part of a body on its own.
char Letter(size_t i) { return static_cast<char>('a' + i % 26); }

void SendLetters(httplib::DataSink& sink, size_t from, size_t count) {
  char buf[65536];
  while (count > 0) {
    size_t n = std::min(count, sizeof buf);
    for (size_t i = 0; i < n; ++i) buf[i] = Letter(from + i);
    // A failed write means the client is gone; the rest is dropped without error.
    if (!sink.write(buf, n)) return;
    from += n;
    count -= n;
  }
}

std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it, as in "%zz", is kept as it is.
    if (s[i] == '%' && i + 2 < s.size()) {
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

const char* ContentType(const std::string& path) {
  auto ext = std::filesystem::path(path).extension().string();
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".ini" || ext == ".txt") return "text/plain";
  return "application/octet-stream";
}

// The protocols a TLS client offers, as "h2,http/1.1"; the service itself
// speaks only HTTP/1.1 and picks it when offered.
int OnAlpn(SSL* ssl, const unsigned char** out, unsigned char* outLen, const unsigned char* in,
           unsigned int inLen, void* arg) {
  // The wire list is length-prefixed entries; an entry whose length runs past the end stops the
  // parse.
  std::string offered;
  for (unsigned int i = 0; i < inLen;) {
    unsigned int n = in[i++];
    if (i + n > inLen) break;
    if (!offered.empty()) offered += ',';
    offered.append(reinterpret_cast<const char*>(in + i), n);
    i += n;
  }
  // The note is keyed by the SSL pointer, which the request handler later finds through req.ssl.
  static_cast<DevService*>(arg)->NoteAlpn(ssl, offered);
  static const unsigned char kOurs[] = "\x08http/1.1";
  unsigned char* chosen = nullptr;
  if (SSL_select_next_proto(&chosen, outLen, kOurs, sizeof kOurs - 1, in, inLen) ==
      OPENSSL_NPN_NEGOTIATED) {
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
  }
  // No acknowledgement lets the handshake go on without a chosen protocol when the client did not
  // offer http/1.1.
  return SSL_TLSEXT_ERR_NOACK;
}

// Compares whole path components, so "/srv/rootx/f" is not inside "/srv/root" even though it
// shares the characters.
bool InsideRoot(const std::filesystem::path& root, const std::filesystem::path& file) {
  auto r = root.begin(), f = file.begin();
  for (; r != root.end(); ++r, ++f) {
    if (f == file.end() || *r != *f) return false;
  }
  return true;
}

}  // namespace

DevService::DevService() = default;

void DevService::NoteAlpn(const void* connection, const std::string& offered) {
  std::lock_guard<std::mutex> lock(mutex_);
  alpn_[connection] = offered;
}

std::string DevService::Seen(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = seen_.find(path);
  return it == seen_.end() ? std::string() : it->second;
}

DevService::~DevService() { Stop(); }

int DevService::HitCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

int DevService::Start(const Options& options) {
  // The account file is read before any server exists, so a missing file throws and nothing is
  // bound.
  options_ = options;
  if (!options.dataFile.empty()) {
    std::ifstream in(options.dataFile, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + options.dataFile);
    std::stringstream ss;
    ss << in.rdbuf();
    data_ = LoadAccountData(ss.str());
  }
  if (!options.certFile.empty() && !options.keyFile.empty()) {
    auto tls = std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
    if (!tls->is_valid()) throw std::runtime_error("cannot load the certificate or key");
    // The callback gets this service, so OnAlpn can record what each connection offered.
    SSL_CTX_set_alpn_select_cb(tls->ssl_context(), OnAlpn, this);
    server_ = std::move(tls);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // Routes go in before binding, so the first request already finds them.
  Install();
  if (options.port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
  } else {
    if (!server_->bind_to_port("127.0.0.1", options.port)) {
      throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(options.port));
    }
    port_ = options.port;
  }
  // The version files name the service's own address.
  if (!options.site.empty()) site_.Load(options.site, port_);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop() that comes before the loop runs is lost and join() would hang.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return port_;
}

void DevService::Stop() {
  // After the reset a second call finds no server and no joinable thread, so the destructor's call
  // after Stop does nothing.
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

void DevService::Install() {
  using httplib::Request;
  using httplib::Response;

  // Answers `path` as the plain service would (sign-in POST or a file);
  // a sign-in's decoded fields go to `fields`.
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // Held in a shared pointer so the dispatch lambda, copied into the handler, can call the same
  // function object.
  auto plain = std::make_shared<
      std::function<void(const Request&, Response&, const std::string&, Fields&)>>();
  *plain = [this](const Request& req, Response& res, const std::string& path, Fields& fields) {
    if (req.method == "POST") {
      const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
      std::string why = CheckSignInHead(req.version, req.get_header_value("User-Agent"),
                                        req.get_header_value("Content-Type"), req.target, now);
      std::optional<SignInRequest> request;
      // The body is read only when the head passed; either reason ends up in the 400 reply.
      if (why.empty()) request = ReadSignInBody(req.body, why);
      if (!request) {
        res.status = 400;
        res.set_content("bad request: " + why, "text/plain; charset=utf-8");
        return;
      }
      fields = request->fields;
      std::map<std::string, std::string> byName(fields.begin(), fields.end());
      size_t refreshes = 0;
      if (request->refresh) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Post-increment: the first refresh passes 0, the second 1, counted across all accounts
        // and paths for the life of the service.
        refreshes = refreshes_++;
      }
      // A raw reply, when RawReply gives one for this path and these fields, goes out in place of
      // the normal sign-in answer.
      if (auto raw = RawReply(data_, path, byName)) {
        res.set_content(*raw, "text/plain; charset=utf-8");
        return;
      }
      res.set_content(AnswerSignIn(data_, byName, refreshes, now), "text/plain; charset=utf-8");
      return;
    }
    // Checked before any file system call, so ".." never reaches canonical().
    for (const auto& seg : Segments(path)) {
      if (seg == ".." || seg == "." || seg.find('\\') != std::string::npos ||
          seg.find('\0') != std::string::npos) {
        res.status = 403;
        return;
      }
    }
    // Every file served stays under the root, links resolved: the path is
    // joined from its segments (so "//etc" is not absolute) and the result
    // must still lie inside.
    std::error_code ec;
    std::filesystem::path root = std::filesystem::canonical(options_.root, ec);
    std::filesystem::path file;
    if (!options_.root.empty() && !ec) {
      std::filesystem::path joined = root;
      for (const auto& seg : Segments(path)) joined /= seg;
      // canonical fails for a missing file; file then stays empty and the request falls through to
      // 404.
      file = std::filesystem::canonical(joined, ec);
      if (!ec && !InsideRoot(root, file)) {
        res.status = 403;
        return;
      }
    }
    if (options_.root.empty() || file.empty() || !std::filesystem::is_regular_file(file, ec)) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    size_t size = static_cast<size_t>(std::filesystem::file_size(file, ec));
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    // The stream is shared with the provider so it stays open until the body is sent.
    res.set_content_provider(size, ContentType(path),
                             [in](size_t offset, size_t length, httplib::DataSink& sink) {
                               // Each call reads at most 64 KiB at the asked offset; a read that
                               // yields nothing returns false and ends the reply.
                               std::vector<char> buf(std::min<size_t>(length, 65536));
                               in->seekg(static_cast<std::streamoff>(offset));
                               in->read(buf.data(), static_cast<std::streamsize>(buf.size()));
                               auto got = static_cast<size_t>(in->gcount());
                               return got > 0 && sink.write(buf.data(), got);
                             });
  };

  auto dispatch = [this, plain](const Request& req, Response& res, Fields& fields) {
    const std::string& path = req.path;
    // Asked as a proxy: say so, and never fetch anything further.
    if (req.target.rfind("http://", 0) == 0) {
      res.set_content("proxied " + req.target, "text/plain");
      return;
    }
    // The site comes before the update tree and the "/_x/" rules, so its paths take precedence.
    if (site_.Serve(req, res)) return;
    if (req.method == "GET" && ServeUpdateTree(path, port_, res)) return;
    auto segs = Segments(path);
    // Needs "_x", a rule name and a first number, e.g. "/_x/status/503"; shorter paths get the
    // plain answer with the whole path.
    if (segs.size() < 3 || segs[0] != "_x") {
      (*plain)(req, res, path, fields);
      return;
    }
    const std::string& rule = segs[1];
    long long a = Number(segs[2]);
    long long b = segs.size() > 3 ? Number(segs[3]) : -1;
    // Numbers out of range fall through to the last branch, so "/_x/status/99" is answered 400
    // "unknown rule".
    if (rule == "status" && a >= 100 && a <= 999) {
      res.status = static_cast<int>(a);
      res.set_content("status " + segs[2], "text/plain");
    } else if (rule == "bytes" && a == 0) {
      res.set_content("", "text/plain");  // a provider of length 0 never ends the reply
    } else if (rule == "bytes" && a > 0) {
      size_t n = static_cast<size_t>(a);
      res.set_content_provider(n, "text/plain", [](size_t off, size_t len, httplib::DataSink& sink) {
        // Each call sends at most 1 MiB from the asked offset and returns true; httplib calls
        // again until n bytes are out.
        SendLetters(sink, off, std::min<size_t>(len, 1 << 20));
        return true;
      });
    } else if (rule == "nolength" && a >= 0) {
      size_t n = static_cast<size_t>(a);
      res.set_header("Connection", "close");  // the end of the body is the end of the link
      res.set_content_provider("text/plain", [n](size_t off, httplib::DataSink& sink) {
        if (off < n) {
          SendLetters(sink, off, std::min<size_t>(n - off, 1 << 20));
        } else {
          // Once the offset reaches n the body is marked done, and the closed link tells the
          // client it has ended.
          sink.done();
        }
        return true;
      });
    } else if (rule == "drop" && a > 0 && b >= 0 && b < a) {
      size_t sent = static_cast<size_t>(b);
      res.set_header("Connection", "close");
      res.set_content_provider(static_cast<size_t>(a), "text/plain",
                               [sent](size_t off, size_t, httplib::DataSink& sink) {
                                 // "/_x/drop/100/40" announces 100 bytes, sends the first 40, and
                                 // returning false ends the connection.
                                 if (off < sent) SendLetters(sink, off, sent - off);
                                 return false;  // the link goes down here
                               });
    } else if (rule == "overlength" && a >= 0 && b > a) {
      size_t sent = static_cast<size_t>(b);
      res.set_header("Connection", "close");
      res.set_content_provider(static_cast<size_t>(a), "text/plain",
                               [sent](size_t off, size_t, httplib::DataSink& sink) {
                                 // Everything is written on the first call: "/_x/overlength/10/20"
                                 // sends 20 letters under a Content-Length of 10.
                                 if (off == 0) SendLetters(sink, 0, sent);
                                 return true;
                               });
    } else if (rule == "bodystall" && a >= 0 && b > 1) {
      auto ms = std::chrono::milliseconds(a);
      size_t n = static_cast<size_t>(b);
      // b > 1 keeps the first half non-empty: n = 10 sends bytes 0 to 4, then sleeps, then sends 5
      // to 9 from offset 5.
      res.set_content_provider(n, "text/plain", [ms, n](size_t off, size_t, httplib::DataSink& sink) {
        if (off == 0) {
          SendLetters(sink, 0, n / 2);
        } else {
          std::this_thread::sleep_for(ms);
          SendLetters(sink, off, n - off);
        }
        return true;
      });
    } else if (rule == "stall" && a >= 0) {
      // The sleep holds this server thread before any reply byte is sent, headers included.
      std::this_thread::sleep_for(std::chrono::milliseconds(a));
      (*plain)(req, res, Join(segs, 3), fields);
    } else if (rule == "flaky") {
      bool first;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counts per id for the life of the service, so only the first request for each id is
        // answered 503.
        first = flaky_[segs[2]]++ == 0;
      }
      if (first) {
        res.status = 503;
        res.set_content("try again", "text/plain");
      } else {
        (*plain)(req, res, Join(segs, 3), fields);
      }
    } else if (rule == "echo") {
      // The target keeps the query string, unlike req.path.
      res.set_content(req.target, "text/plain");
    } else if (rule == "text") {
      res.set_content(PercentDecode(segs[2]), "text/plain; charset=utf-8");
    } else {
      res.status = 400;
      res.set_content("unknown rule", "text/plain");
    }
  };
  // Counts and records every request except the questions about them.
  auto handle = [this, dispatch](const Request& req, Response& res) {
    // The questions are neither counted nor recorded; the path asked about is rebuilt from its
    // segments, so "/_hits/a/b" asks about "/a/b".
    auto segs = Segments(req.path);
    if (!segs.empty() && (segs[0] == "_hits" || segs[0] == "_seen")) {
      if (segs[0] == "_hits") {
        res.set_content(std::to_string(HitCount(Join(segs, 1))), "text/plain");
        return;
      }
      std::string seen = Seen(Join(segs, 1));
      if (seen.empty()) {
        res.status = 404;
        res.set_content("never asked", "text/plain");
      } else {
        res.set_content(seen, "text/plain; charset=utf-8");
      }
      return;
    }
    std::string record = "method " + req.method + "\ntarget " + req.target + "\nversion " +
                         req.version + "\n";
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++hits_[req.path];
      if (req.ssl) {
        auto it = alpn_.find(req.ssl);
        // The note is erased after use; with one request per connection each note belongs to
        // exactly one request.
        record += "alpn " + (it == alpn_.end() ? std::string("none") : it->second) + "\n";
        if (it != alpn_.end()) alpn_.erase(it);
      }
    }
    for (const auto& [name, value] : req.headers) {
      // The server's own notes about the link, not something the client sent.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT") {
        continue;
      }
      record += "header " + name + ": " + value + "\n";
    }
    Fields fields;
    // Fields and the status are known only after dispatch, so they are appended to the record
    // afterwards.
    dispatch(req, res, fields);
    for (const auto& [key, value] : fields) record += "field " + key + "=" + value + "\n";
    // A status of -1 means none was set, which httplib sends as 200.
    record += "status " + std::to_string(res.status == -1 ? 200 : res.status) + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the last request per path is kept; an earlier record is replaced.
    seen_[req.path] = record;
  };
  server_->Get(R"(.*)", handle);
  server_->Post(R"(.*)", handle);
  // One request per connection: a body without a length can only end by
  // closing the link, and the server closes only when it keeps no link.
  server_->set_keep_alive_max_count(1);
  // Reads and writes give up after 30 seconds, longer than most stall rules need.
  server_->set_read_timeout(30, 0);
  server_->set_write_timeout(30, 0);
}

}  // namespace devservice
