#pragma once
// The program log, "Zepra.log" beside the executable: UTF-8 with a BOM,
// emptied at every start, one line per WriteLog call, no time stamp.
#include <string_view>

// Truncates LogFile() and writes the BOM. Call once at start (UI thread).
void ResetLog();
// Appends text plus "\n" (unless it already ends in one). Empty text writes
// nothing; a file that cannot be opened drops the line. Any thread.
void WriteLog(std::string_view text);
