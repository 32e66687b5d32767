// Entry point of the client.
#include "shell/app.h"

int main() {
  // The windows, UI library and service objects install their seams in
  // AppSeams() here as they arrive.
  return VolanMain();
}
