#pragma once
// CSettingFrame: the modal settings dialog. One scrolling page ("area") with
// four sections and four tab options that scroll to them. Most choices take
// effect at once (settings store memory, log-on start, proxy modes 0 and 1);
// "ok" applies the language, the manual proxy and the L2TP/IPsec permission
// and closes. It also runs the four repair tools (hosts file, DNS cache,
// tunnel adapters, routing table) through platform::CurrentSystemTools().
//
// UI thread. The adapter removal runs on a detached worker that owns its own
// data and reaches the window only through a shared StatusSink, which the
// window empties when it is destroyed; the tools it calls are process-wide
// and never destroyed.
#include <memory>
#include <string>

#include "account/relogin.h"
#include "windows/dialog_frame.h"

class SettingStore;

namespace ui {
class Option;
class Container;
class Label;
}  // namespace ui

// What the settings window needs of the main window. Owned by the main
// window, which outlives the modal settings window.
class SettingFrameOwner {
 public:
  virtual ~SettingFrameOwner() = default;
  // The window the settings dialog is modal over (may be null).
  virtual ui::WindowWnd* SettingParent() = 0;
  // Relabels the main window in `code` (its ApplyLanguage).
  virtual void ApplyLanguage(const std::string& code) = 0;
  // Runs Relogin(request) on a new worker; an accepted reply reaches the
  // owner's nodes-ready target as WM_NODES_READY. The default detaches the
  // worker: it owns its request, and what Relogin touches (the HTTP layer,
  // the target slot, whose removal waits for a delivery in flight) is
  // process-wide and never destroyed, so it may outlive the owner.
  virtual void StartRelogin(RefreshRequest request);
};

class CSettingFrame : public CDialogFrame {
 public:
  CSettingFrame(SettingFrameOwner& owner, SettingStore& store);
  ~CSettingFrame() override;

  // Creates the dialog over the owner's window, centres it and runs it
  // modally. Returns 1, or -1 when it could not be shown.
  static int Run(SettingFrameOwner& owner, SettingStore& store);

  std::string GetWindowClassName() const override { return "SettingFrame"; }
  void Notify(ui::NotifyMsg& msg) override;

  // The status line's private message (wParam: a StatusText value).
  static constexpr uint32_t kStatusMessage = ui::UIMSG_USER + 0x51;
  struct StatusSink;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;

 private:
  void Init();
  void ApplySettingsLanguage(const std::string& code);
  void OnClick(const std::string& name);
  void OnTimer();
  void ScrollTo(int y);
  void SelectLanguage(const std::string& code);
  void ChooseProxyMode(int mode);
  // The proxy of `mode` into the template, with the template's messages.
  void ApplyProxyToTemplate(int mode);
  void SetAutorun(bool on);
  bool ApplyOk();
  void Reset();
  void RemoveAdapters();
  void FlushDns();
  void ShowStatus(const std::string& textId);
  void SetCheck(const char* name, bool on);
  bool Checked(const char* name);
  void Finish();

  SettingFrameOwner& owner_;
  SettingStore& store_;
  bool ipsecAllowedAtOpen_ = false;
  std::string pendingLanguage_;
  int chosenProxyMode_ = 0;
  std::shared_ptr<StatusSink> sink_;
};
