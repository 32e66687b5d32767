/*
 * Prepares the program's folders and resets the log, then returns 0.
 */
#include "shell/app.h"

#include "shell/log.h"
#include "shell/paths.h"

int VolanMain() {
  InitPaths();
  ResetLog();
  return 0;
}
