// JobQueuer: turns a path into jobs of the program's job queue: one file, or
// a whole folder tree whose files go into a newly made output folder named
// after the target language ("(E) Translation of Report", then
// "(E) Translation of Report 1", ...). Where each result goes: next to the
// source, into the folder chosen in the program's settings
// ("SaveDesignateFolder" with "SaveTranslatoinFolder", read at each call; a
// chosen folder that is empty counts as none), or, for a folder, into the
// parallel output tree.
//
// The walk takes each folder's entries before it makes anything, follows no
// link to a folder, never enters an output folder it made, and takes names
// as they are ("*" and "?" are plain characters). Every file of the tree
// becomes a job, whatever its kind; a folder that cannot be read adds
// nothing, an output folder that cannot be made fails its files' jobs when
// they run.
//
// The user-interface thread. Not guaranteed: the order of a folder's
// entries (the file system's).
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace pellam::batch {

// A folder that has no parent to hold its output folder (the root).
struct IllegalFolderException {};

class JobQueuer {
 public:
  struct Hooks {
    // Appends a file job (JobQueue::AddFileJob): item, source, output path
    // (empty: next to the source), code page, folder mode.
    std::function<void(int, const std::filesystem::path&, const std::filesystem::path&,
                       const std::string&, bool)>
        add_file_job;
    // The target language of the current engine ("English").
    std::function<std::u16string()> target_language;
  };

  explicit JobQueuer(Hooks hooks) : hooks_(std::move(hooks)) {}
  JobQueuer(const JobQueuer&) = delete;
  JobQueuer& operator=(const JobQueuer&) = delete;

  // `item`: the file list's row, -1 for none; `code_page`: decimal text, ""
  // to detect it.
  void QueueFile(int item, const std::filesystem::path& path, const std::string& code_page);
  // A folder (not a link to one) is walked; anything else is queued as a
  // file. Raises IllegalFolderException for a root folder.
  void QueueFileOrFolder(int item, const std::filesystem::path& path, const std::string& code_page);

  // The output folder made for `folder` inside `output_root`: the translated
  // name, with " 1", " 2", ... once taken. Exposed for tests.
  std::filesystem::path MakeOutputFolder(const std::filesystem::path& folder,
                                         const std::filesystem::path& output_root);

 private:
  void QueueFolder(int item, const std::filesystem::path& folder, const std::string& code_page,
                   const std::filesystem::path& output_root);
  Hooks hooks_;
  std::set<std::filesystem::path> made_;  // output folders made by this walk
};

}  // namespace pellam::batch
