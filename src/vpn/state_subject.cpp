/*
 * Stores each notification in the subject's fields before calling observers, so they read it
 * through the pointer they get.
 */
#include "vpn/state_subject.h"

#include <algorithm>

void StateSubject::Attach(StateObserver* observer) {
  if (std::find(observers.begin(), observers.end(), observer) == observers.end())
    observers.push_back(observer);
}

void StateSubject::Notify(int ev, const std::string& txt, int det, const std::string& detTxt) {
  event = ev;
  text = txt;
  detail = det;
  detailText = detTxt;
  for (StateObserver* o : observers)
    if (o) o->Update(this);
}
