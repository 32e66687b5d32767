/*
 * Turns Form1's requests into list rows and button states, and runs worker events on the window's
 * own thread. Post appends under tasksMutex_ and posts kRunTasks; RunTasks then drains the deque
 * on the window thread. closed_, set on UIMSG_DESTROY and in the destructor, stops both queuing
 * and taking tasks. ended_ marks that the program's end is already under way, and OnFinalMessage
 * ends the message loop.
 */
#include "updater/update_window.h"

#include <utility>

#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/core/control.h"
#include "updater/form1.h"
#include "updater/update_frame.h"

namespace {

constexpr int kRowHeight = 24;

void SetText(ui::PaintManager& pm, const char* name, const std::string& text) {
  if (ui::Control* c = pm.FindControl(name)) c->SetText(text);
}

}  // namespace

UpdateWindow::~UpdateWindow() {
  // Closes the queue again in case UIMSG_DESTROY never ran, so a Post arriving during destruction
  // is dropped.
  std::lock_guard<std::mutex> lock(tasksMutex_);
  closed_ = true;
  tasks_.clear();
}

bool UpdateWindow::CreateFrame() {
  if (!Create(nullptr, kUpdateTitle, ui::UIWS_POPUP | ui::UIWS_MINIMIZEBOX, 0)) return false;
  CenterWindow();
  return true;
}

ui::MsgResult UpdateWindow::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  ui::MsgResult result = 0;
  switch (msg) {
    case ui::UIMSG_CREATE:
      updater::BuildFrame(*this, m_pm, "updater.xml", this);
      return 0;
    case kRunTasks:
      RunTasks();
      return 0;
    case ui::UIMSG_CLOSE:
      // Closing the window any other way than the buttons is a cancel: the
      // work list goes, so the client checks again at its next start.
      if (!ended_) {
        // Set before Command2: EndProgram also sets it before Close(1), so a close it starts skips
        // the cancel, and repeated close requests run Command2 only once.
        ended_ = true;
        if (form_) form_->Command2();
      }
      break;
    case ui::UIMSG_DESTROY: {
      std::lock_guard<std::mutex> lock(tasksMutex_);
      closed_ = true;
      tasks_.clear();
      break;
    }
    default:
      if (updater::HandleFrameMessage(*this, m_pm, msg, w, l, result)) return result;
  }
  if (m_pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}

void UpdateWindow::OnFinalMessage() { ui::PostQuitMessage(0); }

void UpdateWindow::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "windowinit") {
    SetText(m_pm, "title", kUpdateTitle);
    SetText(m_pm, "Label1", kLabel1Text);
    SetText(m_pm, "Label2", kLabel2Text);
    SetText(m_pm, "Label3", kLabel3Text);
    SetText(m_pm, "Command1", kFinishText);
    SetText(m_pm, "Command2", kCancelText);
  } else if (msg.type == "click" && msg.sender && form_) {
    const std::string& name = msg.sender->GetName();
    if (name == "Command1") {
      form_->Command1();
    } else if (name == "Command2") {
      form_->Command2();
    }
  }
}

void UpdateWindow::AddLine(const std::string& text) {
  auto* list = m_pm.FindControlAs<ui::List>("List1");
  if (!list) return;
  // Each row is a fixed-height container holding one label; SetLine relies on that label being the
  // row's first item.
  auto* row = new ui::ListContainerElement();
  row->SetFixedHeight(kRowHeight);
  auto* label = new ui::Label();
  label->ApplyAttributeList("textpadding=\"8,0,8,0\" textcolor=\"#FF333333\"");
  label->SetText(text);
  row->Add(label);
  list->Add(row);
}

void UpdateWindow::SetLine(size_t index, const std::string& text) {
  auto* list = m_pm.FindControlAs<ui::List>("List1");
  // Out-of-range indexes are ignored: SetLine(3, ...) on a three-row list does nothing.
  if (!list || index >= static_cast<size_t>(list->GetCount())) return;
  auto* row = dynamic_cast<ui::Container*>(list->GetItemAt(static_cast<int>(index)));
  if (row && row->GetCount() > 0) row->GetItemAt(0)->SetText(text);
}

void UpdateWindow::SelectLine(size_t index) {
  if (auto* list = m_pm.FindControlAs<ui::List>("List1")) {
    list->SelectItem(static_cast<int>(index));
    list->EnsureVisible(static_cast<int>(index));
  }
}

void UpdateWindow::ShowMessage(const std::string& text, const std::string& title) {
  ShowUpdateMessage(this, text, title);
}

void UpdateWindow::EnableFinish() {
  if (ui::Control* c = m_pm.FindControl("Command1")) c->SetEnabled(true);
}

void UpdateWindow::EndProgram() {
  if (ended_) return;
  ended_ = true;
  Close(1);
}

void UpdateWindow::Post(std::function<void()> task) {
  // Posting under the lock: the window's host goes only after
  // UIMSG_DESTROY closed the queue under the same lock.
  std::lock_guard<std::mutex> lock(tasksMutex_);
  if (closed_) return;
  tasks_.push_back(std::move(task));
  // One kRunTasks per task, but the first RunTasks drains every queued task, so the later messages
  // find the queue empty and return at once.
  PostMessage(kRunTasks);
}

void UpdateWindow::RunTasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(tasksMutex_);
      if (closed_ || tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The task runs outside the lock, so it can Post again without deadlocking on the
    // non-recursive mutex, and a worker's Post never waits for a long task.
    task();
  }
}
