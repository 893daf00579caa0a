// Random bytes from the system's cryptographic provider; a kept key file created new.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <wincrypt.h>

#include "random_key.h"

namespace vornel_tool {

bool RandomBytes(std::size_t count, std::vector<std::uint8_t>& bytes, std::string& error) {
  bytes.assign(count, 0);
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
    error = "the system gives no random bytes";
    return false;
  }
  const BOOL ok = CryptGenRandom(provider, static_cast<DWORD>(count), bytes.data());
  CryptReleaseContext(provider, 0);
  if (!ok) {
    error = "the system gives no random bytes";
    return false;
  }
  return true;
}

// CREATE_NEW: never over an existing file. The file inherits the directory's access rules
// (a directory of the user's own keeps it the user's own).
bool WritePrivateFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = path + ": cannot be created";
    return false;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != bytes.size()) {
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace vornel_tool
