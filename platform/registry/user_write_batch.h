// UserWriteBatch: every write the constructing thread makes to
// HKEY_CURRENT_USER while the object lives becomes one transaction, stored
// by Commit and dropped when the object goes without it. For settings that
// are stored together or not at all (a dialog's OK).
//
// Threading: one thread; other threads' writes to the hive wait until the
// object goes. Not guaranteed: writes to HKEY_LOCAL_MACHINE are not part of
// it; change notifications fire only after Commit.
#pragma once

#include <memory>

namespace pellam {

class UserWriteBatch {
 public:
  // Throws when the hive cannot be opened.
  UserWriteBatch();
  ~UserWriteBatch();
  UserWriteBatch(const UserWriteBatch&) = delete;
  UserWriteBatch& operator=(const UserWriteBatch&) = delete;

  // Stores the writes; throws (and stores nothing) when the commit fails.
  void Commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellam
