#pragma once
// CUIBase: the common base of the program's windows. It observes connection
// state; Update does nothing here, so a window reacts to states only when it
// overrides it. Each window keeps its own paint manager as a member, so the
// control tree goes before the window base it points to.
// Update runs on the notifying thread: an override must only forward (the
// window sends itself a message); everything else is for the UI thread.
#include "shell/state_subject.h"

class CUIBase : public StateObserver {
 public:
  void Update(StateSubject*) override {}
};
