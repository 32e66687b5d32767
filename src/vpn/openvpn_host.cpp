#include "vpn/openvpn_host.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/fs.h"
#include "platform/named_event.h"
#include "platform/openvpn_os.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "routing/route_table.h"
#include "routing/run_process.h"
#include "shell/paths.h"
#include "vpn/openvpn_pipe_line.h"

namespace {

// OpenVPN sending its goodbye over UDP takes up to about 3 s; one that sits
// at a prompt ignores SIGTERM altogether.
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr int kExitWaitMs = 10000;
// OpenVPN switches the echo off within milliseconds of its password prompt.
constexpr int kSecretPromptWaitMs = 3000;

// The running OpenVPN, shared by its reader and whoever asks it to stop.
struct Running {
  std::mutex lock;
  std::condition_variable done;
  platform::ChildProcess process;
  bool ended = false;
  std::string recordFile;
};

class RealChild : public OpenVpnChild {
 public:
  RealChild(std::shared_ptr<Running> running, platform::PipeEnd output, platform::PipeEnd input)
      : running_(std::move(running)), output_(std::move(output)), input_(std::move(input)) {}

  ~RealChild() override {
    input_.Close();
    output_.Close();
    // The output pipe broke, so OpenVPN has gone or is going; collect it.
    platform::ChildProcess& p = running_->process;
    if (!p.Wait(kExitWaitMs)) {
      (void)p.Kill();  // the wait below tells whether it went
      p.Wait(kExitWaitMs);
    }
    platform::ForgetRecordedChild(running_->recordFile);
    std::lock_guard<std::mutex> hold(running_->lock);
    running_->ended = true;
    running_->done.notify_all();
  }

  bool ReadOutput(std::string* chunk) override {
    char buf[1024];
    std::size_t got = 0;
    if (platform::ReadPipe(output_, buf, sizeof buf, &got) != platform::PipeStatus::Ok || got == 0)
      return false;
    chunk->assign(buf, got);
    return true;
  }

  void Answer(std::string_view text) override {
    if (input_.Valid()) platform::WritePipe(input_, text);
  }

  void AnswerSecret(std::string_view text) override {
    if (!input_.Valid()) return;
    // Typed any earlier, the answer would be thrown away with the echo
    // switch; and the terminal must stay open until it was read.
    // On a timeout the answer goes anyway: OpenVPN may not use a terminal.
    (void)platform::WaitForEcho(input_, false, kSecretPromptWaitMs);
    platform::WritePipe(input_, text);
    (void)platform::WaitForEcho(input_, true, kSecretPromptWaitMs);
  }

  void CloseInput() override { input_.Close(); }

 private:
  std::shared_ptr<Running> running_;
  platform::PipeEnd output_;
  platform::PipeEnd input_;
};

// Runs a helper with its output in a pipe and returns that output with the
// line breaks taken out; nullopt when it could not be started.
std::optional<std::string> RunForOutput(const std::string& commandLine, const std::string& folder,
                                        const std::string& requiredFile) {
  std::optional<platform::Pipe> pipe = platform::MakePipe(platform::PipeUse::ChildOutput);
  if (!pipe) return std::nullopt;
  platform::ChildProcess child =
      RunProcess(commandLine, folder, nullptr, &pipe->write, &pipe->write, requiredFile);
  if (!child.Valid()) return std::nullopt;
  pipe->write.Close();
  std::string text, line;
  PipeLineBuffer buffer;
  while (ReadPipeLine(pipe->read, buffer, &line)) text += line;
  child.Release();
  return text;
}

class RealHost : public OpenVpnHost {
 public:
  Adapter FindAdapter() override {
    if (platform::AdapterKind() == platform::TunnelAdapterKind::KernelTun)
      return platform::KernelTunUsable() ? Adapter::Present : Adapter::Missing;
    std::optional<std::string> listing =
        RunForOutput("openvpn.exe --show-adapters", "openvpn", "openvpn.exe");
    if (!listing) return Adapter::Unknown;
    return AdapterListed(*listing) ? Adapter::Present : Adapter::Missing;
  }

  bool CanInstallDriver() const override {
    return platform::AdapterKind() == platform::TunnelAdapterKind::TapDriver;
  }

  Install InstallDriver() override {
    if (!CanInstallDriver()) return Install::NotStarted;
    const std::string folder = std::string("openvpn") + platform::DirSeparator() +
                               (platform::Is64BitWindows() ? "driver_x64" : "driver_x86");
    std::optional<std::string> output =
        RunForOutput("tapinstall.exe install OemWin2k.inf tap0901", folder, "tapinstall.exe");
    if (!output) return Install::NotStarted;
    return DriverInstalled(*output) ? Install::Installed : Install::Failed;
  }

  std::unique_ptr<OpenVpnChild> StartOpenVpn(const std::string& user,
                                             const std::string& password) override {
    const platform::OpenVpnLaunch launch = platform::OpenVpnLaunchCommand(OpenVpnDir());
    auto running = std::make_shared<Running>();
    running->recordFile = platform::OpenVpnRecordFile(OpenVpnDir());
    // One a crashed run of this program left behind would hold the tunnel
    // and fight the new one. Windows: asked through its event first, so it
    // leaves cleanly; ended after the grace time either way.
    if (platform::PathExists(running->recordFile)) {
      (void)platform::SignalNamedEvent(platform::kOpenVpnExitEvent);  // the kill below follows anyway
      platform::EndRecordedChild(running->recordFile, static_cast<int>(kStopGrace.count() * 1000));
    }
    std::optional<platform::Pipe> output = platform::MakePipe(platform::PipeUse::ChildOutput);
    if (!output) return nullptr;
    std::optional<platform::Pipe> input;
    platform::PipeEnd credentials;
    platform::ChildStdio stdio{nullptr, &output->write, &output->write};
    if (launch.credentialsOnFd3) {
      credentials = platform::CredentialPipe(user, password);
      if (!credentials.Valid()) return nullptr;
      stdio.fd3 = &credentials;
    } else {
      input = platform::MakePipe(platform::PipeUse::ChildTerminal);
      if (!input) return nullptr;
      platform::EchoAnswers(input->write);
      stdio.in = &input->read;
    }
    // This thread reads OpenVPN's output until it ends, so OpenVPN may go
    // with it: a crashed program takes its OpenVPN along.
    stdio.endWithStarter = true;
    running->process = RunProcess(launch.commandLine, "openvpn", stdio, launch.requiredFile);
    if (!running->process.Valid()) return nullptr;
    platform::RecordChild(running->recordFile, running->process);
    // Only the child keeps its ends: the output pipe breaks when it exits.
    output->write.Close();
    credentials.Close();
    platform::PipeEnd ours;
    if (input) {
      input->read.Close();
      ours = std::move(input->write);
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      current_ = running;
    }
    return std::make_unique<RealChild>(running, std::move(output->read), std::move(ours));
  }

  bool StopsOnErrorWord() const override {
    return platform::AdapterKind() == platform::TunnelAdapterKind::TapDriver;
  }

  bool SignalExit() override {
    // Windows: OpenVPN watches the named event.
    if (platform::SignalNamedEvent(platform::kOpenVpnExitEvent)) return true;
    // Elsewhere: SIGTERM to our child, SIGKILL if it is still there after
    // the grace time.
    std::shared_ptr<Running> running;
    {
      std::lock_guard<std::mutex> hold(lock_);
      running = current_;
    }
    if (!running) return false;
    {
      std::lock_guard<std::mutex> hold(running->lock);
      if (running->ended || !running->process.SendTerminate()) return false;
    }
    std::thread([running] {
      std::unique_lock<std::mutex> hold(running->lock);
      if (!running->done.wait_for(hold, kStopGrace, [&] { return running->ended; }))
        (void)running->process.Kill();
    }).detach();
    return true;
  }

  void AddRoute(int set) override { ::AddRoute(set); }
  bool DeleteRoute() override { return ::DeleteRoute(); }

 private:
  std::mutex lock_;
  std::shared_ptr<Running> current_;
};

}  // namespace

std::unique_ptr<OpenVpnHost> MakeOpenVpnHost() { return std::make_unique<RealHost>(); }

bool AdapterListed(std::string_view listing) {
  return listing.find('{') != std::string_view::npos &&
         listing.find('}') != std::string_view::npos;
}

bool DriverInstalled(std::string_view output) {
  return output.find("Drivers updated successfully") != std::string_view::npos ||
         output.find("Drivers installed successfully") != std::string_view::npos;
}
