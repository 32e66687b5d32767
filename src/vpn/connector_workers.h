#pragma once
// The worker threads of one connector, counted so that the connector is
// freed only after the last of them has returned.
//
// Owned by its connector; it dies with it, after WaitAll. Threads: Start from
// any thread (the UI thread, or a worker starting a helper); WaitAll from the
// thread that destroys the connector, never from one of its workers.
#include <condition_variable>
#include <functional>
#include <mutex>

class ConnectorWorkers {
 public:
  // Runs `body` on a new detached thread; false (and nothing runs) when no
  // thread could be made.
  bool Start(std::function<void()> body);
  // Blocks until every started body has returned. Unbounded: whoever calls
  // it first makes the workers end (stops the child they wait for).
  void WaitAll();
  int Running();

 private:
  void Done();

  std::mutex lock_;
  std::condition_variable allDone_;
  int running_ = 0;
};
