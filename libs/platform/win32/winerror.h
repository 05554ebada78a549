#pragma once
// Win32 result codes that our stand-ins for Windows facilities report, so
// that callers written against them keep their own error handling.

#include <cstdint>

constexpr int32_t ERROR_SUCCESS = 0;
constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr int32_t ERROR_PATH_NOT_FOUND = 3;
constexpr int32_t ERROR_ACCESS_DENIED = 5;
constexpr int32_t ERROR_INVALID_HANDLE = 6;
constexpr int32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr int32_t ERROR_NOT_SUPPORTED = 50;
constexpr int32_t ERROR_BAD_NETPATH = 53;
constexpr int32_t ERROR_INVALID_PARAMETER = 87;
constexpr int32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr int32_t ERROR_MORE_DATA = 234;
constexpr int32_t ERROR_NO_MORE_ITEMS = 259;
constexpr int32_t ERROR_BADDB = 1009;
constexpr int32_t ERROR_BADKEY = 1010;
constexpr int32_t ERROR_CANTREAD = 1012;
constexpr int32_t ERROR_CANTWRITE = 1013;
constexpr int32_t ERROR_KEY_DELETED = 1018;

// COM result codes.
constexpr int32_t S_OK = 0;
constexpr int32_t E_FAIL = int32_t(0x80004005u);
constexpr int32_t E_INVALIDARG = int32_t(0x80070057u);

constexpr int32_t hresultFromWin32(int32_t code)
{
    return code <= 0 ? code : int32_t((uint32_t(code) & 0xFFFFu) | 0x80070000u);
}
