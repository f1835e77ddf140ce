/*
 * Checks the Win32 conversion functions for their calling rules: sizes, flags, error codes and the
 * default character. A call with no output buffer returns the size needed, and a failed call
 * returns 0 and sets the last error. The tests clear that error before a call whose failure they
 * examine, so an old value cannot satisfy the check.
 */
#include "platform/text/win_code_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"

namespace {

TEST(WinCodePageTest, MultiByteToWideCharSizesAndCopies) {
  const char* text = "\x93\xFA\x96\x7B";                            // 日本 in 932
  // Length -1 reads up to the NUL and counts it: two characters and the NUL make 3. An explicit
  // length of 4 bytes adds none and gives 2.
  EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, nullptr, 0), 3);  // with the NUL
  EXPECT_EQ(MultiByteToWideChar(932, 0, text, 4, nullptr, 0), 2);
  // Filled with x so that the NUL compared below must have been written by the call.
  WCHAR out[4] = {u'x', u'x', u'x', u'x'};
  ASSERT_EQ(MultiByteToWideChar(932, 0, text, -1, out, 3), 3);
  EXPECT_EQ(std::u16string(out, 3), std::u16string(u"日本\0", 3));
  SetLastError(0);
  // Two units hold the text but not its NUL, so the call fails instead of cutting the result
  // short.
  EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, out, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // CP_ACP and CP_THREAD_ACP are UTF-8.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "\xE6\x97\xA5", 3, out, 4), 1);
  EXPECT_EQ(out[0], u'日');
  EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, "\xE6\x97\xA5", 3, out, 4), 1);
}

TEST(WinCodePageTest, WideCharToMultiByteSizesAndCopies) {
  const WCHAR* text = u"日本";
  // Two bytes for each character and one for the NUL. The UTF-8 call passes a length, so it is
  // three bytes for each character and no NUL.
  EXPECT_EQ(WideCharToMultiByte(932, 0, text, -1, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, 2, nullptr, 0, nullptr, nullptr), 6);
  char out[8] = {};
  ASSERT_EQ(WideCharToMultiByte(932, 0, text, -1, out, sizeof out, nullptr, nullptr), 5);
  EXPECT_EQ(std::string(out, 5), std::string("\x93\xFA\x96\x7B\0", 5));
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(932, 0, text, -1, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(WinCodePageTest, RejectsBadArguments) {
  WCHAR wide[4];
  char narrow[4];
  BOOL used = FALSE;
  // Each row spoils one thing in an otherwise ordinary call. Which flags are allowed depends on
  // the page: WC_NO_BEST_FIT_CHARS is refused for UTF-8 but works on 1252, and
  // WC_ERR_INVALID_CHARS is the other way round. UTF-16 pages are refused here although
  // CodePage::Find knows them.
  struct Case {
    const char* what;
    std::function<int()> call;
    LONG error;
  } cases[] = {
      {"null source", [&] { return MultiByteToWideChar(932, 0, nullptr, 1, wide, 4); },
       ERROR_INVALID_PARAMETER},
      {"empty source", [&] { return MultiByteToWideChar(932, 0, "a", 0, wide, 4); },
       ERROR_INVALID_PARAMETER},
      {"length -2", [&] { return MultiByteToWideChar(932, 0, "a", -2, wide, 4); },
       ERROR_INVALID_PARAMETER},
      {"negative size", [&] { return MultiByteToWideChar(932, 0, "a", 1, wide, -1); },
       ERROR_INVALID_PARAMETER},
      {"null output", [&] { return MultiByteToWideChar(932, 0, "a", 1, nullptr, 4); },
       ERROR_INVALID_PARAMETER},
      {"unknown page", [&] { return MultiByteToWideChar(437, 0, "a", 1, wide, 4); },
       ERROR_INVALID_PARAMETER},
      {"UTF-16 page", [&] { return MultiByteToWideChar(1200, 0, "ab", 2, wide, 4); },
       ERROR_INVALID_PARAMETER},
      {"unknown flag", [&] { return MultiByteToWideChar(932, 0x100, "a", 1, wide, 4); },
       ERROR_INVALID_FLAGS},
      {"flag on 50220",
       [&] { return MultiByteToWideChar(50220, MB_ERR_INVALID_CHARS, "a", 1, wide, 4); },
       ERROR_INVALID_FLAGS},
      {"null wide",
       [&] { return WideCharToMultiByte(932, 0, nullptr, 1, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"empty wide",
       [&] { return WideCharToMultiByte(932, 0, u"a", 0, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"negative narrow size",
       [&] { return WideCharToMultiByte(932, 0, u"a", 1, narrow, -1, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"default with UTF-8",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, "*", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"used with 50221",
       [&] { return WideCharToMultiByte(50221, 0, u"a", 1, narrow, 4, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"best fit flag on UTF-8",
       [&] {
         return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", 1, narrow, 4, nullptr,
                                    nullptr);
       },
       ERROR_INVALID_FLAGS},
      {"strict flag on 1252",
       [&] {
         return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, narrow, 4, nullptr,
                                    nullptr);
       },
       ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.what;
  }
}

TEST(WinCodePageTest, InvalidInputFailsOnlyWhenAsked) {
  struct Case {
    UINT page;
    const char* bytes;
  } cases[] = {{932, "a\x81"}, {936, "\x81"}, {CP_UTF8, "\xFF"}, {CP_UTF8, "\xED\xA0\x80"}};
  WCHAR out[8];
  for (const Case& c : cases) {
    // Without the flag, bad bytes are replaced and the call still succeeds; the strict call below
    // gets the same bytes and must fail.
    EXPECT_GT(MultiByteToWideChar(c.page, 0, c.bytes, -1, out, 8), 0) << c.page;
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.page, MB_ERR_INVALID_CHARS, c.bytes, -1, out, 8), 0) << c.page;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION)) << c.page;
  }
  const WCHAR lone[] = {u'a', 0xD800, 0};
  char narrow[8];
  // One byte for "a", three for U+FFFD in place of the lone surrogate, and one for the NUL.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, narrow, 8, nullptr, nullptr), 5);
  EXPECT_EQ(std::string(narrow, 4), "a\xEF\xBF\xBD");
  SetLastError(0);
  EXPECT_EQ(
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, narrow, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(WinCodePageTest, DefaultCharacterAndBestFit) {
  // A best fit leaves used FALSE; only the default character sets it. 1252 takes just the first
  // byte of "**", while 932 accepts the pair 81 45 because 81 is a lead byte there. U+0100 needs
  // the default in 932 even with best fit allowed.
  struct Case {
    UINT page;
    DWORD flags;
    const WCHAR* text;
    const char* default_char;
    const char* bytes;
    BOOL used;
  } cases[] = {
      {1252, 0, u"Āb", nullptr, "Ab", FALSE},
      {1252, WC_NO_BEST_FIT_CHARS, u"Āb", nullptr, "?b", TRUE},
      {1252, WC_NO_BEST_FIT_CHARS, u"Āb", "*", "*b", TRUE},
      {1252, 0, u"日", "**", "*", TRUE},  // one byte: 1252 has no lead bytes
      {932, 0, u"À日", nullptr, "A\x93\xFA", FALSE},
      {932, 0, u"\u0100", "\x81\x45", "\x81\x45", TRUE},  // a two-byte default
      {932, WC_NO_BEST_FIT_CHARS, u"À", "\x81\x45", "\x81\x45", TRUE},
  };
  for (const Case& c : cases) {
    char out[8] = {};
    // Neither TRUE nor FALSE, so a call that leaves the flag untouched fails the comparison.
    BOOL used = -1;
    const int n =
        WideCharToMultiByte(c.page, c.flags, c.text, -1, out, sizeof out, c.default_char, &used);
    // n counts the NUL, which is taken off before comparing; a failed call gives an empty string.
    EXPECT_EQ(std::string(out, n > 0 ? n - 1 : 0), c.bytes) << c.page;
    EXPECT_EQ(used, c.used) << c.page;
  }
}

TEST(WinCodePageTest, CodePageQueries) {
  EXPECT_EQ(GetACP(), CP_UTF8);
  for (UINT valid :
       {708u,   866u,   874u,   932u,   936u,   949u,   950u,   1250u,  1252u,  1258u,  1361u,
        20866u, 20932u, 28592u, 50220u, 50222u, 50225u, 51932u, 52936u, 65000u, 65001u})
    EXPECT_TRUE(IsValidCodePage(valid)) << valid;
  // Stricter than CodePage::Find, which accepts 0, 1200 and 1201.
  for (UINT invalid : {0u, 1u, 437u, 1200u, 1201u, 54936u})
    EXPECT_FALSE(IsValidCodePage(invalid)) << invalid;
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xB1));
  // CP_ACP is accepted here and means UTF-8, which has no lead bytes.
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_ACP, 0xE6));
  // FALSE alone could mean an ordinary byte; the last error tells an unsupported page apart.
  SetLastError(0);
  EXPECT_FALSE(IsDBCSLeadByteEx(437, 0x81));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
