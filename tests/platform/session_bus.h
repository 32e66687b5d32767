#pragma once
// A private D-Bus session bus for one test, set as the session bus of this
// process and stopped (with everything it started) at the end. Linux tests
// only; test thread.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class SessionBus {
 public:
  // With `activation` off the bus starts no installed service on demand
  // (the standard session configuration would start gnome-keyring, so a
  // "bus without a Secret Service" could not be had where one is installed).
  explicit SessionBus(bool activation = true) {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) return;
    std::string cmd = "dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1";
    char conf[] = "/tmp/volan-bus-XXXXXX";
    if (!activation) {
      int fd = ::mkstemp(conf);
      if (fd < 0) return;
      static const char kConfig[] =
          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
          "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
          "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
          "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
          "</busconfig>\n";
      const bool written =
          ::write(fd, kConfig, sizeof kConfig - 1) == static_cast<ssize_t>(sizeof kConfig - 1);
      ::close(fd);
      if (!written) {
        ::unlink(conf);
        return;
      }
      cmd = std::string("dbus-daemon --config-file=") + conf +
            " --fork --nopidfile --print-address=1 --print-pid=1";
    }
    FILE* p = ::popen(cmd.c_str(), "r");
    char addr[512] = {0}, pid[32] = {0};
    bool got = p && std::fgets(addr, sizeof addr, p) && std::fgets(pid, sizeof pid, p);
    if (p) ::pclose(p);
    if (!activation) ::unlink(conf);  // read once, before the address is printed
    if (!got) return;
    address_ = addr;
    address_.erase(address_.find_last_not_of("\r\n") + 1);
    pid_ = static_cast<pid_t>(std::atoi(pid));
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = old, hadOld_ = true;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // A keyring the bus starts must not wait for an unlock prompt on the
    // test display: with no display it refuses at once.
    if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d, hadDisplay_ = true;
    ::unsetenv("DISPLAY");
  }
  ~SessionBus() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);  // services on the bus leave with it
    if (hadOld_) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_.c_str(), 1);
    else if (pid_ > 0) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (hadDisplay_) ::setenv("DISPLAY", savedDisplay_.c_str(), 1);
  }
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  bool ok() const { return pid_ > 0; }

  // Waits up to 5 s for `name` to be owned on the bus; the owner's process
  // id, or 0.
  pid_t WaitForName(const std::string& name) const {
    std::string cmd = "dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                      "/org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "
                      "string:" + name + " 2>/dev/null";
    for (int i = 0; i < 50; ++i) {
      if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[256];
        pid_t pid = 0;
        while (std::fgets(line, sizeof line, p)) {
          if (const char* at = std::strstr(line, "uint32 ")) pid = static_cast<pid_t>(std::atoi(at + 7));
        }
        ::pclose(p);
        if (pid > 0) return pid;
      }
      ::usleep(100 * 1000);
    }
    return 0;
  }

 private:
  std::string address_, saved_, savedDisplay_;
  bool hadOld_ = false;
  bool hadDisplay_ = false;
  pid_t pid_ = 0;
};
