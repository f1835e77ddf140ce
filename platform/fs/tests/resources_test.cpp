/*
 * Compares embedded resources with the files they came from, read at run time from
 * PELLAM_TEST_DATA_DIR. The embedded list and the tables here have to agree on types, names and
 * files. FindResourceBytes is checked first, then the system-style calls on some of the same
 * entries.
 */
#include "platform/fs/resources.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/last_error.h"
#include "platform/fs/atomic_file.h"

namespace pellam {
namespace {

std::vector<BYTE> Fixture(const char* name) {
  return ReadWholeFile(std::filesystem::path(PELLAM_TEST_DATA_DIR) / name);
}

// std::span has no ==, so the bytes are copied into a vector for comparing.
std::vector<BYTE> Bytes(std::span<const BYTE> span) {
  return {span.begin(), span.end()};
}

TEST(ResourcesTest, FoundByTypeAndNameIgnoringCase) {
  struct Case {
    ResourceId type;
    ResourceId name;
    const char* file;
  } cases[] = {
      {u"REGISTRY", 100, "server.rgs"},
      {u"registry", u"#100", "server.rgs"},
      {u"MarkupScheme", u"HTMLMARKUP", "markup.txt"},
      {u"MARKUPSCHEME", u"HtmlMarkup", "markup.txt"},
      {u"blob", u"bytes", "blob.bin"},
      {u"DIALOG", u"104+1*10000", "dialog.txt"},
  };
  // The name "#100" and the number 100 are the same, so the first two rows find the same bytes.
  // 104+1*10000 is plain text; nothing is calculated.
  for (const auto& c : cases) {
    auto bytes = FindResourceBytes(c.type, c.name);
    ASSERT_TRUE(bytes) << c.file;
    EXPECT_EQ(Bytes(*bytes), Fixture(c.file)) << c.file;
    // Reads one past the size on purpose, through data(), because the span's own [] ends at its
    // size.
    EXPECT_EQ(bytes->data()[bytes->size()], 0) << "followed by a NUL";
  }
}

TEST(ResourcesTest, MissingOnesAreNotFound) {
  struct Case {
    ResourceId type;
    ResourceId name;
  } cases[] = {
      {u"REGISTRY", 101},
      {u"REGISTRY", u"100"},  // a string of digits is a name, not the number
      {u"REGISTRY", u"#100x"},
      {u"HTMLMARKUP", u"MarkupScheme"},
      {u"Blob", u"Byte"},
      {u"DIALOG", u"104+0*10000"},
  };
  // Names match whole: Byte does not find bytes. The HTMLMARKUP row has type and name swapped.
  for (const auto& c : cases) EXPECT_FALSE(FindResourceBytes(c.type, c.name));
}

TEST(ResourcesTest, SystemStyleCalls) {
  // FindResource takes the name before the type, the reverse of FindResourceBytes.
  HRSRC resource = FindResource(nullptr, MAKEINTRESOURCE(100), u"Registry");
  ASSERT_NE(resource, nullptr);
  const auto expected = Fixture("server.rgs");
  ASSERT_EQ(SizeofResource(nullptr, resource), expected.size());
  const void* data = LockResource(LoadResource(nullptr, resource));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, expected.data(), expected.size()), 0);

  EXPECT_NE(FindResource(nullptr, u"htmlmarkup", u"markupscheme"), nullptr);
  EXPECT_EQ(FindResource(nullptr, u"HTMLMarkup2", u"MarkupScheme"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(100), u"REGISTRY2"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  // Null passes through both calls, so a caller may test just the final pointer.
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
  EXPECT_EQ(LockResource(LoadResource(nullptr, nullptr)), nullptr);
}

}  // namespace
}  // namespace pellam
