#pragma once
// The program log, "Zepra.log" beside the executable: UTF-8 with a BOM,
// emptied at every start, one line per WriteLog call, no time stamp.
#include <string_view>

// Truncates LogFile() and writes the BOM; from then on WriteLog appends to
// it. Call at start (UI thread).
void ResetLog();
// Appends text plus "\n" (unless it already ends in one), under the one
// process-wide log lock. Empty text writes nothing; before ResetLog started
// the log, or when the file cannot be opened, the line is dropped.
// Any thread.
void WriteLog(std::string_view text);
