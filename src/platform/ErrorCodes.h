// Windows error codes that the platform layer reports, 0 meaning success.
#pragma once

#include <cstdint>

namespace quillmark {

inline constexpr std::uint32_t kErrorSuccess = 0;
// openBackup and readFixedFileVersion report this when the file is missing or cannot be opened.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorGenFailure = 31; // the device does not function
// An event log read fails with this at the end of the log.
inline constexpr std::uint32_t kErrorHandleEof = 38;
inline constexpr std::uint32_t kErrorBadNetPath = 53;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
// getComputerName gives this when the buffer is too small, with the size needed in Size.
inline constexpr std::uint32_t kErrorBufferOverflow = 111;
// A log read gives this when the next record does not fit, and lookupAccountSid when a buffer is
// too small.
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorBadExeFormat = 193;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorNoWorkDone = 235;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorMessageNotFound = 317; // ERROR_MR_MID_NOT_FOUND
inline constexpr std::uint32_t kErrorRegistryCorrupt = 1015;
// An open fails with this once the flag given to setCancelFlag is set.
inline constexpr std::uint32_t kErrorCancelled = 1223; // the operation was cancelled by the user
// lookupAccountSid reports this for an unknown account.
inline constexpr std::uint32_t kErrorNoneMapped = 1332;
// openBackup gives this for a file that is not a log.
inline constexpr std::uint32_t kErrorEventLogFileCorrupt = 1500;
inline constexpr std::uint32_t kErrorEventLogFileChanged = 1503;
inline constexpr std::uint32_t kErrorRpcServerUnavailable = 1722;
// readFixedFileVersion reports this when the file carries no version record.
inline constexpr std::uint32_t kErrorResourceTypeNotFound = 1813;
inline constexpr std::uint32_t kErrorResourceNameNotFound = 1814;
inline constexpr std::uint32_t kErrorResourceLangNotFound = 15100;

} // namespace quillmark
