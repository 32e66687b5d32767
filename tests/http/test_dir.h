#pragma once
// A fresh folder per test, set up as the program folder so that the log
// ("Zepra.log") and config/ land inside it, with the language "eng" loaded
// (its file absent) as start-up leaves it. Test main thread only.
#include <string>

#include "temp_dir.h"

class TestProgramDir {
 public:
  TestProgramDir();
  ~TestProgramDir();
  const std::string& Path() const { return dir_; }  // ends in the separator
  std::string Log() const;                           // the log's text so far
 private:
  TempDir temp_;
  std::string dir_;
};

std::string ReadWholeFile(const std::string& path, bool* exists = nullptr);
