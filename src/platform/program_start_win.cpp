#include <windows.h>
#include <shellapi.h>

#include "platform/program_start.h"
#include "platform/win/wide.h"

namespace platform {

const char* ProgramSuffix() { return ".exe"; }

bool StartProgram(const std::string& program, const std::string& argument) {
  std::wstring dir = win::Widen(program.substr(0, program.find_last_of("\\/") + 1));
  HINSTANCE h = ShellExecuteW(nullptr, L"open", win::Widen(program).c_str(),
                              argument.empty() ? nullptr : win::Widen(argument).c_str(),
                              dir.empty() ? nullptr : dir.c_str(), SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(h) > 32;
}

}  // namespace platform
