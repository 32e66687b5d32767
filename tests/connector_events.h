#pragma once
// What a connector's observer sees, for tests: (state, event, text) records,
// the common sequences, and an observer that records from any thread.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "vpn/connector.h"
#include "shell/state_subject.h"

struct Ev {
  int state;
  int event;
  std::string text;
  bool operator==(const Ev& o) const {
    return state == o.state && event == o.event && text == o.text;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Ev& e) {
  return os << "(" << e.state << "," << e.event << ",\"" << e.text << "\")";
}

inline const Ev kConnecting{1, 2, "str_connecting"};
inline const Ev kConnected{3, 4, "str_connect_ok"};
inline const Ev kDisconnecting{4, 5, "str_disconnecing"};
inline const Ev kUserEnded{0, 1, ""};
inline const Ev kDropped{0, 13, ""};
inline const Ev kFailed{2, 3, "str_connect_failed"};

// Records notifications as they arrive on the connector's threads; the
// state is read inside Update, as a window would read it.
class EventLog : public StateObserver {
 public:
  void Update(StateSubject* subject) override {
    auto* c = static_cast<Connector*>(subject);
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back({c->state, c->event, c->text});
    changed_.notify_all();
  }
  // Waits until `e` has arrived (counting from the start); false on time-out.
  bool WaitFor(const Ev& e, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [&] {
      return std::find(events_.begin(), events_.end(), e) != events_.end();
    });
  }
  // Waits until at least `n` records arrived; returns what is there then.
  std::vector<Ev> WaitForCount(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, limit, [&] { return events_.size() >= n; });
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    events_.clear();
  }
  std::vector<Ev> Events() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Ev> events_;
};
