#pragma once
// The OpenVPN connector (protocols 2 to 5). A connection attempt checks the
// virtual adapter, writes "client.ovpn" from "template.ovpn", runs OpenVPN,
// answers its user-name and password prompts from the settings, watches its
// output for the start-completed, error and inactivity markers, copies the
// output to "openvpn.log" and reports every step through SetState.
//
// Threads: Connect, Disconnect and SetServer on the UI thread. The connect
// thread owns the attempt: CheckTapAdapter, WriteClientConfig, StartOpenVpn
// with its reading loop, OnOpenVpnOutput and OnOpenVpnExit. The disconnect
// thread only sets connectMark and calls StopOpenVpn, which the connect
// thread also calls. Whether a Disconnect meets a running OpenVPN, and how an
// ended OpenVPN is reported, are decided under NotifyLock, so the two threads
// never cross (the last report is always the end).
//
// Lifetime: owned by the registry; Destroy stops OpenVPN and returns once the
// connect and disconnect threads have returned.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "vpn/connector.h"
#include "vpn/openvpn_host.h"
#include "vpn/openvpn_markers.h"

class OpenVpner : public Connector {
 public:
  // With the host of this system.
  OpenVpner();
  // With a given host (tests).
  explicit OpenVpner(std::unique_ptr<OpenVpnHost> host);

  void Destroy() override;
  void Connect() override;
  void Disconnect() override;

  // Thread bodies; they work on s_pInstance and do nothing when it is null.
  static void OpenVpnConnectThread();
  static void OpenVpnDisconnectThread();

  // Sets tapReady; may report (1, 2, "str_tap_installing") and then
  // "str_tap_ok" or "str_tap_failed".
  void CheckTapAdapter();
  // True when "client.ovpn" was written. False, and nothing written, for a
  // missing or unreadable template, an address that is no dotted IPv4
  // address or a port that is no number.
  bool WriteClientConfig();
  // False when OpenVPN could not be started; otherwise true once it ended.
  bool StartOpenVpn();
  // One piece of OpenVPN's output (not a prompt).
  void OnOpenVpnOutput(std::string_view chunk);
  // Reports the disconnect when the user asked for it, then tells OpenVPN
  // to stop; without a running OpenVPN nothing further happens.
  void StopOpenVpn();
  // OpenVPN has ended: withdraws the route set and reports the outcome.
  void OnOpenVpnExit();
  // "openvpn.log" beside the program, emptied, for one attempt's output.
  static std::ofstream OpenOpenVpnLog();

  // "" while an attempt is under way or nothing ran, "true" once OpenVPN
  // completed its start, "false" after the user's Disconnect.
  std::string ConnectMark() const;

  static std::atomic<OpenVpner*> s_pInstance;

  enum class Mark { None, True, False };
  std::atomic<Mark> connectMark{Mark::None};
  int inactivityCount = 0;  // "Inactivity timeout" reports of this OpenVPN
  bool tapReady = false;
  // How long OpenVPN may take to complete its start before it is stopped
  // and the attempt fails: without it a node that drops the packets keeps
  // an OVPN-TCP attempt "connecting" for six minutes (three connects of 120 s).
  // Set before Connect.
  std::chrono::milliseconds attemptLimit{45000};

 protected:
  ~OpenVpner() override;

 private:
  void StopForShutdown() override;
  void ScanOutput();
  bool FatalOutput() const;
  // The attempt's time limit, on a worker of its own; EndWatch releases it.
  void WatchAttempt(std::uint64_t attempt);
  void EndWatch();
  bool StartFailed();
  // The last report of an attempt, made as one step with the attempt's end.
  void EndAttempt(int state, int event, const std::string& text);

  // Owned; used by the workers, which end before the connector is freed.
  std::unique_ptr<OpenVpnHost> host_;
  openvpn::MarkerScanner scanner_;
  // Under NotifyLock: connect threads between their start and their last
  // report, and whether an OpenVPN child runs (started, end not yet decided).
  int attempts_ = 0;
  bool childRunning_ = false;
  std::mutex watchLock_;
  std::condition_variable watchEnded_;
  bool watching_ = false;
  std::uint64_t watched_ = 0;  // the attempt being watched
};
