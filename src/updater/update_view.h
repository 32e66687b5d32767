#pragma once
// What the update window does for the update program's logic (Form1): the
// window implements these, tests use a recording fake. Called on the
// window's thread only.
#include <functional>
#include <string>

class UpdateView {
 public:
  virtual ~UpdateView() = default;
  // List1: appends a line / replaces line `index` / selects it.
  virtual void AddLine(const std::string& text) = 0;
  virtual void SetLine(size_t index, const std::string& text) = 0;
  virtual void SelectLine(size_t index) = 0;
  // A modal message box with one OK button (warning or error icon).
  virtual void ShowMessage(const std::string& text, const std::string& title) = 0;
  // Command1 ("完成") becomes usable.
  virtual void EnableFinish() = 0;
  // Closes the window and ends the program.
  virtual void EndProgram() = 0;
};

// Runs tasks on the window's thread, in the order posted (the window posts
// itself a message). Post: any thread. Tasks still queued when the window
// ends are dropped, never run.
class TaskPoster {
 public:
  virtual ~TaskPoster() = default;
  virtual void Post(std::function<void()> task) = 0;
};
