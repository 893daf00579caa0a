// Loads VornelDll.dll from the directory of the vornel program itself, by full path, so a copy
// in the current directory or on PATH is never picked up.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

#include "library_loader.h"

namespace vornel_tool {
namespace {

// The program's own directory, ending with a backslash; empty when it cannot be read.
std::string ProgramDirectory() {
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::vector<char> name(size, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, name.data(), size);
    if (length == 0) return std::string();
    if (length < size) {
      const std::string path(name.data(), length);
      const std::size_t separator = path.find_last_of("\\/");
      return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    }
  }
  return std::string();
}

std::string LastErrorText(DWORD code) {
  char* text = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string message = length != 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message + " (error " + std::to_string(code) + ")";
}

}  // namespace

const char* VornelLibrary::FileName() { return "VornelDll.dll"; }

VornelLibrary::~VornelLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

bool VornelLibrary::Load(std::string& error) {
  const std::string directory = ProgramDirectory();
  if (directory.empty()) {
    error = "cannot tell where the vornel program is";
    return false;
  }
  const std::string path = directory + FileName();
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    error = path + ": " + LastErrorText(GetLastError());
    return false;
  }
  handle_ = module;
  return true;
}

void* VornelLibrary::Find(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace vornel_tool
