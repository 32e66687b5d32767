#pragma once
// The observer pair through which connectors and the sign-in client report
// progress. Notify runs observers on the calling (worker) thread; windows
// marshal to their own thread with a synchronous send, so the subject's
// fields stay stable while an observer reads them.
//
// Threads: Attach, Detach and DetachAll from any thread; Notify from worker
// threads. Notifications of one subject are serialised: one Notify runs to
// its end (every observer called) before the next one stores its values. A
// Notify made from inside an observer's Update, on the same thread, runs
// nested. The observer list has a lock of its own that is never held while an
// observer runs, so a window thread may attach while a worker waits for it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Event codes.
enum : int {
  EV_DISCONNECTED = 1,
  EV_PROGRESS = 2,
  EV_FAILED = 3,
  EV_CONNECTED = 4,
  EV_DISCONNECTING = 5,
  EV_DROPPED = 13,
  EV_LOGIN_PROGRESS = 14,
  EV_LOGIN_OK = 15,
  EV_LOGIN_FAILED = 16,
};

// Connection states.
enum : int {
  STATE_IDLE = 0,
  STATE_CONNECTING = 1,
  STATE_FAILED = 2,
  STATE_CONNECTED = 3,
  STATE_DISCONNECTING = 4,
};

class StateSubject;

class StateObserver {
 public:
  virtual ~StateObserver() = default;
  // Called on the notifying thread after the subject stored a notification.
  virtual void Update(StateSubject* subject) = 0;
};

class StateSubject {
 public:
  StateSubject() = default;
  StateSubject(const StateSubject&) = delete;
  StateSubject& operator=(const StateSubject&) = delete;

  // Appends unless already present.
  void Attach(StateObserver* observer);
  // Takes the observer out: no Update of it starts after this returns, and
  // one running on another thread has returned. An observer must detach
  // before it dies. An Update in progress must be able to finish without the
  // detaching thread (a window detaches once its own thread stopped answering
  // its messages, which makes a waiting send return).
  void Detach(StateObserver* observer);
  // Detach for every observer (the subject is going away).
  void DetachAll();

  // Stores the four values, then calls Update on each observer in order.
  void Notify(int event, const std::string& text, int detail, const std::string& detailText);
  std::string EventText() const { return text; }

  // Held for the whole of every Notify. A subject's own worker takes it to
  // decide what to report and report it as one step; nobody may take it and
  // then wait for a window.
  std::recursive_mutex& NotifyLock() { return notifyLock_; }

  // Insertion order is notification order. Written under the list lock;
  // tests read it while no notification runs.
  std::vector<StateObserver*> observers;
  int event = 0;
  int detail = 0;
  std::string text;
  std::string detailText;

 private:
  void WaitWhileRunning(StateObserver* observer);

  std::recursive_mutex notifyLock_;
  std::mutex listLock_;
  std::condition_variable updateDone_;
  // The Updates running now: one, or more nested on one thread (the
  // notifications themselves are serialised).
  struct Running {
    StateObserver* observer;
    std::thread::id on;
  };
  std::vector<Running> running_;
};
