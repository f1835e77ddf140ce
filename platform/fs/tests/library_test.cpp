/*
 * Loads a small test library from PELLAM_TEST_LIBRARY_DIR through two interfaces: the Library
 * class, which throws LibraryError, and the system-style calls, which return null or false and
 * leave a code for GetLastError. A failed load is expected to give the same code through both. The
 * name tests show how a Windows-style name leads to a shared library file.
 */
#include "platform/fs/library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/last_error.h"
#include "platform/fs/file_paths.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = PELLAM_TEST_LIBRARY_DIR;
using AddFn = int (*)(int, int);

TEST(LibraryTest, WindowsNamesMapToSharedLibrariesIgnoringCase) {
  const fs::path expected = kFolder / "libPellamTestLib.so";
  const char* names[] = {"PellamTestLib.dll", "PELLAMTESTLIB.DLL", "pellamtestlib.Dll",
                         "PellamTestLib", "libPellamTestLib.so"};
  // PellamTestLib.dll loses .dll and gains lib and .so; the finished file name is accepted as it
  // is. Calling the export shows that the library is usable under each spelling.
  for (const char* name : names) {
    EXPECT_EQ(SharedLibraryPath(kFolder / name), expected) << name;
    Library library(kFolder / name);
    EXPECT_EQ(library.Get<AddFn>("PellamTestAdd")(2, 3), 5) << name;
  }
  // The folder's own case is resolved as well.
  fs::path upper_folder = kFolder.parent_path() / "FS_LIBRARIES";
  // This holds only while the last part of PELLAM_TEST_LIBRARY_DIR spells FS_LIBRARIES in some
  // mixture of case.
  EXPECT_EQ(SharedLibraryPath(upper_folder / "PellamTestLib.dll"), expected);
  // Without a folder, the program's folder.
  EXPECT_EQ(SharedLibraryPath("Other.dll"), ProgramFolder() / "libOther.so");
}

TEST(LibraryTest, FailuresSayWhy) {
  fs::path folder = fs::path(::testing::TempDir()) / "bad_libraries";
  fs::create_directories(folder);
  std::ofstream(folder / "libBroken.so") << "not a library";
  struct Case {
    fs::path name;
    DWORD error;
  } cases[] = {
      {kFolder / "Missing.dll", ERROR_MOD_NOT_FOUND},
      {folder / "Broken.dll", ERROR_BAD_EXE_FORMAT},
  };
  // A missing file and a file that is no library have different codes. ADD_FAILURE is reached only
  // when the constructor does not throw.
  for (const auto& c : cases) {
    try {
      Library library(c.name);
      ADD_FAILURE() << c.name;
    } catch (const LibraryError& e) {
      EXPECT_EQ(e.error(), c.error) << e.what();
    }
    EXPECT_EQ(LoadLibrary(WidePath(c.name).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  Library library(kFolder / "PellamTestLib.dll");
  EXPECT_EQ(library.Find("NoSuchExport"), nullptr);
  EXPECT_THROW(library.Get<AddFn>("NoSuchExport"), LibraryError);
}

TEST(LibraryTest, SystemStyleCallsCountLoads) {
  std::u16string name = WidePath(kFolder) + u"\\PellamTestLib.dll";
  HMODULE first = LoadLibrary(name.c_str());
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibrary(name.c_str());
  EXPECT_EQ(first, second);
  // The cast is unchecked: AddFn has to match the export's real signature.
  auto add = reinterpret_cast<AddFn>(GetProcAddress(first, "PellamTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(40, 2), 42);
  EXPECT_EQ(GetProcAddress(first, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));

  WCHAR path[MAX_PATH];
  DWORD length = GetModuleFileName(first, path, MAX_PATH);
  EXPECT_EQ(std::u16string(path, length), WidePath(kFolder / "libPellamTestLib.so"));

  // Two loads need two frees: the count goes 2, 1, 0. A third free is refused, and a lookup
  // through the old handle gives null.
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_NE(GetProcAddress(second, "PellamTestAdd"), nullptr) << "still loaded once";
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_FALSE(FreeLibrary(second)) << "freed more often than loaded";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(second, "PellamTestAdd"), nullptr);
}

TEST(LibraryTest, ModuleFileNameOfTheProgram) {
  std::u16string program = WidePath(ProgramPath());
  WCHAR path[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, path, MAX_PATH);
  EXPECT_EQ(std::u16string(path, length), program);

  WCHAR small[8];
  // Room for 8 units holds 7 and the NUL. A result equal to the buffer size, together with the
  // error code, marks the cut.
  EXPECT_EQ(GetModuleFileName(nullptr, small, 8), 8u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(small), program.substr(0, 7)) << "cut and terminated";
}

}  // namespace
}  // namespace pellam
