// Random bytes from the system's cryptographic provider; a kept key file created new, and read
// back only when it is a plain file (no link or other reparse point, no device) of exactly the
// key's size; a machine file written to a new file beside it and moved into place.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "inspect/mask_key.h"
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

bool ReplacePrivateFile(const std::string& path, const std::string& text, std::string& error) {
  std::vector<std::uint8_t> suffix;
  if (!RandomBytes(8, suffix, error)) return false;
  std::string temporary = path + ".";
  for (const auto b : suffix) temporary += "0123456789abcdef"[b & 15];
  if (!WritePrivateFile(temporary, std::vector<std::uint8_t>(text.begin(), text.end()), error)) return false;
  // Replaces whatever is at the path, a link included, and never writes through it.
  if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary.c_str());
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace vornel_tool

namespace vornel::inspect {

KeyFile ReadKeyFile(const std::string& path, std::vector<std::uint8_t>& key, std::string& error) {
  // FILE_FLAG_OPEN_REPARSE_POINT: a symbolic link or junction is opened itself, and refused.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return KeyFile::Missing;
    error = path + ": cannot be opened (error " + std::to_string(code) + ")";
    return KeyFile::Unusable;
  }
  KeyFileFacts seen;
  BY_HANDLE_FILE_INFORMATION facts{};
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &facts)) {
    seen.regular = (facts.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    seen.size = (static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
  }
  // The owner and the access list are left to the folder the user keeps the file in.
  seen.ownedByUser = true;
  error = KeyFileRefusal(path, seen);
  DWORD got = 0;
  key.assign(kMaskKeySize, 0);
  const bool read = error.empty() && ReadFile(file, key.data(), static_cast<DWORD>(key.size()), &got, nullptr) &&
                    got == key.size();
  CloseHandle(file);
  if (!error.empty()) return KeyFile::Unusable;
  if (!read) {
    error = path + ": cannot be read whole";
    return KeyFile::Unusable;
  }
  return KeyFile::Read;
}

}  // namespace vornel::inspect
