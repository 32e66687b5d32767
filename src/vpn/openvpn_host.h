#pragma once
// What the OpenVPN connector needs from the system: the virtual adapter, the
// OpenVPN child with its output and prompt pipes, the exit signal and the
// route sets. The real host (MakeOpenVpnHost) works through src/platform and
// src/routing; tests put a scripted fake in its place.
//
// Threads: ListAdapters, InstallDriver and StartOpenVpn are called on the
// connector's connect thread, SignalExit on the connect or the disconnect
// thread, the route calls on the connect thread. An OpenVpnChild is used by
// the thread that started it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class OpenVpnChild {
 public:
  virtual ~OpenVpnChild() = default;
  // Blocks until OpenVPN printed something (at most 1024 bytes per chunk) and
  // returns true with it, or returns false once OpenVPN has ended and all its
  // output was read.
  virtual bool ReadOutput(std::string* chunk) = 0;
  // Types an answer at OpenVPN's prompt.
  virtual void Answer(std::string_view text) = 0;
  // The same for a prompt that hides what is typed (the password); returns
  // once OpenVPN has read it, as far as the system lets us see that.
  virtual void AnswerSecret(std::string_view text) = 0;
  // No more answers: closes our end of OpenVPN's standard input.
  virtual void CloseInput() = 0;
};

class OpenVpnHost {
 public:
  virtual ~OpenVpnHost() = default;

  enum class Adapter { Present, Missing, Unknown };  // Unknown: no listing could be made
  enum class Install { Installed, Failed, NotStarted };

  // Whether a virtual adapter for OpenVPN exists.
  virtual Adapter FindAdapter() = 0;
  // Whether this system installs an adapter driver when none exists. Where it
  // does not (Linux: the kernel's tun device), a missing adapter is final.
  virtual bool CanInstallDriver() const = 0;
  virtual Install InstallDriver() = 0;

  // Starts OpenVPN on "client.ovpn" in the OpenVPN folder; null when it could
  // not be started. Where the system lets OpenVPN take the credentials
  // without a prompt (Linux: a pipe), they go with the start and no prompt
  // comes; elsewhere OpenVPN prompts and the connector answers.
  virtual std::unique_ptr<OpenVpnChild> StartOpenVpn(const std::string& user,
                                                     const std::string& password) = 0;
  // How OpenVPN's output tells that an attempt or a tunnel is lost. True:
  // any line holding "error" or "Error" (the Windows program). False: one of
  // kLinuxFatalLines (Linux, where OpenVPN reports mere warnings that way).
  virtual bool StopsOnErrorWord() const = 0;

  // Tells a running OpenVPN to stop. False when none was running to tell.
  virtual bool SignalExit() = 0;

  // The route sets: AddRoute(0) "addroute.tem", AddRoute(1) "china.tem";
  // DeleteRoute "delroute.tem".
  virtual void AddRoute(int set) = 0;
  virtual bool DeleteRoute() = 0;
};

// The host of this system.
std::unique_ptr<OpenVpnHost> MakeOpenVpnHost();

// Reading the Windows tools' output: an adapter listing names an adapter when
// it holds a "{" and a "}" (its GUID); the driver installer succeeded when it
// says "Drivers updated successfully" or "Drivers installed successfully".
bool AdapterListed(std::string_view listing);
bool DriverInstalled(std::string_view output);
