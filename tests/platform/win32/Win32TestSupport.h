// Helpers of the tests that run the Windows platform layer (on Windows or under Wine).
#pragma once

#include <windows.h>

namespace quillmark::test {

// True under Wine, whose ntdll exports its version; some system services are stubs there.
inline bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace quillmark::test
