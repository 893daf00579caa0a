// How the vornel program loads the library: by its full path in the program's own
// directory, the way a careful host does, never by a bare name that the system searches for. One implementation per platform.
#pragma once

#include <string>

namespace vornel_tool {

class VornelLibrary {
 public:
  VornelLibrary() = default;
  ~VornelLibrary();
  VornelLibrary(const VornelLibrary&) = delete;
  VornelLibrary& operator=(const VornelLibrary&) = delete;

  // Loads the library; on failure returns false and says why in `error`.
  bool Load(std::string& error);
  // The address of an export, or null.
  void* Find(const char* name) const;
  // The file name the library is loaded by.
  static const char* FileName();

 private:
  void* handle_ = nullptr;
};

}  // namespace vornel_tool
