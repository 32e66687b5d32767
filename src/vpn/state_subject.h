#pragma once
// The observer pair through which connectors and the sign-in client report
// progress. Notify runs observers on the calling (worker) thread; windows
// marshal to their own thread with a synchronous send, so the subject's
// fields stay stable while an observer reads them.
#include <string>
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
  // Appends unless already present. Observers are never detached.
  void Attach(StateObserver* observer);
  // Stores the four values, then calls Update on each observer in order.
  void Notify(int event, const std::string& text, int detail, const std::string& detailText);
  std::string EventText() const { return text; }

  std::vector<StateObserver*> observers;
  int event = 0;
  int detail = 0;
  std::string text;
  std::string detailText;
};
