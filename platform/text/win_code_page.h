// The system's code-page calls, as thin wrappers over pellam::CodePage:
// MultiByteToWideChar, WideCharToMultiByte, IsValidCodePage, IsDBCSLeadByteEx
// and GetACP, with the system's contract: lengths of -1 take the text up to
// and including its NUL, a zero output size asks for the size needed, and a
// failure returns 0 (FALSE) with the reason in GetLastError.
// Any thread. The ANSI code page is UTF-8 (65001). UTF-16 (1200, 1201) is not
// a byte code page here either: use pellam::CodePage for it.
#pragma once

#include "platform/base/win_types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x1;  // accepted; text is taken as it comes
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;  // UTF-8 only: refuse lone surrogates
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

int MultiByteToWideChar(UINT code_page, DWORD flags, const char* multi_byte, int multi_byte_count,
                        WCHAR* wide, int wide_count);
int WideCharToMultiByte(UINT code_page, DWORD flags, const WCHAR* wide, int wide_count,
                        char* multi_byte, int multi_byte_count, const char* default_char,
                        BOOL* used_default_char);
BOOL IsValidCodePage(UINT code_page);
BOOL IsDBCSLeadByteEx(UINT code_page, BYTE byte);
UINT GetACP();
