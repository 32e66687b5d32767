#include "shell/state_subject.h"

#include <algorithm>

void StateSubject::Attach(StateObserver* observer) {
  std::lock_guard<std::mutex> hold(listLock_);
  if (std::find(observers.begin(), observers.end(), observer) == observers.end())
    observers.push_back(observer);
}

void StateSubject::WaitWhileRunning(StateObserver* observer) {
  std::unique_lock<std::mutex> hold(listLock_);
  // An Update on this very thread (a detach from inside Update) cannot be
  // waited for; it is the caller.
  const std::thread::id me = std::this_thread::get_id();
  updateDone_.wait(hold, [&] {
    for (const Running& r : running_)
      if (r.on != me && (!observer || r.observer == observer)) return false;
    return true;
  });
}

void StateSubject::Detach(StateObserver* observer) {
  {
    std::lock_guard<std::mutex> hold(listLock_);
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
  }
  WaitWhileRunning(observer);
}

void StateSubject::DetachAll() {
  {
    std::lock_guard<std::mutex> hold(listLock_);
    observers.clear();
  }
  WaitWhileRunning(nullptr);
}

void StateSubject::Notify(int ev, const std::string& txt, int det, const std::string& detTxt) {
  std::lock_guard<std::recursive_mutex> serial(notifyLock_);
  event = ev;
  text = txt;
  detail = det;
  detailText = detTxt;
  // One attached while this runs is called from the next notification on;
  // one detached while this runs is not called any more.
  std::vector<StateObserver*> list;
  {
    std::lock_guard<std::mutex> hold(listLock_);
    list = observers;
  }
  for (StateObserver* o : list) {
    if (!o) continue;
    {
      std::lock_guard<std::mutex> hold(listLock_);
      if (std::find(observers.begin(), observers.end(), o) == observers.end()) continue;
      running_.push_back({o, std::this_thread::get_id()});
    }
    o->Update(this);
    {
      // Nested notifications (from inside an Update) end first: the last
      // entry is this one.
      std::lock_guard<std::mutex> hold(listLock_);
      running_.pop_back();
    }
    updateDone_.notify_all();
  }
}
