#pragma once
// Reading a helper program's output line by line (the adapter listing and the
// driver installer). Called by the one thread that reads the pipe; the status
// sink is set once at start-up by the main window.
#include <string>

#include "platform/pipe.h"

// Shows a status text id in the main window; null shows nothing.
using PipeStatusSink = void (*)(const std::string& textId);
void SetPipeStatusSink(PipeStatusSink sink);

// Bytes taken from the pipe that were not handed out as lines yet.
struct PipeLineBuffer {
  std::string pending;
  bool ended = false;
};

// True with the next line, without its CR LF. False at the end of the output,
// for a line longer than 1022 characters and when reading fails; a failure
// other than the writer having closed the pipe also shows "str_pipe_closed".
// Waits in a blocking read; a last line without a line break still counts.
bool ReadPipeLine(const platform::PipeEnd& pipe, PipeLineBuffer& buffer, std::string* line);
