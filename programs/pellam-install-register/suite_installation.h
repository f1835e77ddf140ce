// An installed suite as its installer registers it for one user: the folder
// of its programs (<prefix>/lib/pellam), the server programs its
// "registration.list" names, and the product's machine-wide values
// ("InstallFolder", "ProductName", "UserPathRoot" under "ProductInfo").
//
// Register runs every listed program's "-RegServer" (its classes, its
// engines' entries and its bus service file), then writes the product's
// values; Unregister takes all of it back and prunes the product's keys that
// end up empty. Both are idempotent, and both refuse to touch the entries of
// another installation that is registered for this user. A failure undoes
// what the run wrote and throws InstallationError with the reason.
//
// One thread at a time; the registry and the child programs are the
// process's and the user's. Not guaranteed: that a program that crashes
// while registering left nothing behind (its own -UnregServer is run).
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellam {

class InstallationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SuiteInstallation {
 public:
  // The installation in `folder`; throws InstallationError when it holds no
  // readable registration list.
  explicit SuiteInstallation(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  const std::vector<std::string>& programs() const { return programs_; }

  void Register() const;
  // Goes on past a program that is missing or fails; returns what it could
  // not take back.
  std::vector<std::string> Unregister() const;

  // The installation folder registered for this user, if any.
  static std::optional<std::filesystem::path> RegisteredFolder();

 private:
  std::filesystem::path folder_;
  std::vector<std::string> programs_;
};

}  // namespace pellam
