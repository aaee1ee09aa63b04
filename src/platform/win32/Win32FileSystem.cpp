// File existence through kernel32 and shell32.
#include "platform/win32/Win32FileSystem.h"

#include "platform/win32/WideText.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace quillmark {

namespace {

using DisableFunction = BOOL(WINAPI *)(PVOID *);
using RevertFunction = BOOL(WINAPI *)(PVOID);

// Links are followed: what counts is the file they lead to.
bool linkLeadsToFile(const std::u16string &path) {
  // Opening with no access rights and FILE_FLAG_BACKUP_SEMANTICS follows the link and can also
  // open a directory, so the attributes read come from the target; a broken link fails to open and
  // counts as no file.
  HANDLE file =
      CreateFileW(win32::wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(file, &info) != FALSE;
  CloseHandle(file);
  return ok && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// Both functions are kept or neither: a system with only one of them is treated as having none, so
// disabling is never offered without a way to revert.
Win32FileSystem::Win32FileSystem() {
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    disable_ = reinterpret_cast<void *>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"));
    revert_ = reinterpret_cast<void *>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection"));
  }
  if (!disable_ || !revert_)
    disable_ = revert_ = nullptr;
}

bool Win32FileSystem::fileExists(const std::u16string &path) {
  if (path.empty())
    return false;
  const DWORD attributes = GetFileAttributesW(win32::wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return false;
  // A link's own attributes say nothing about its target, so links are resolved by opening them.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return linkLeadsToFile(path);
  return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileSystem::shellDescribes(const std::u16string &path) {
  // The shell wants COM on the calling thread; a thread that has it already keeps its kind.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHFILEINFOW info{};
  const DWORD_PTR result = SHGetFileInfoW(win32::wide(path), 0, &info, sizeof info, SHGFI_TYPENAME);
  // Only a successful CoInitializeEx is balanced; S_FALSE (already initialized) counts as success
  // and needs it too, while RPC_E_CHANGED_MODE does not.
  if (SUCCEEDED(com))
    CoUninitialize();
  return result != 0;
}

bool Win32FileSystem::fsRedirectionAvailable() {
  return disable_ != nullptr;
}

// oldValue is written even on failure; redirection is per thread, so it is reverted by passing
// this value on the same thread.
bool Win32FileSystem::disableFsRedirection(void *&oldValue) {
  if (!disable_)
    return false;
  PVOID old = nullptr;
  const BOOL ok = reinterpret_cast<DisableFunction>(disable_)(&old);
  oldValue = old;
  return ok != FALSE;
}

bool Win32FileSystem::revertFsRedirection(void *oldValue) {
  if (!revert_)
    return false;
  return reinterpret_cast<RevertFunction>(revert_)(oldValue) != FALSE;
}

} // namespace quillmark
