// A fresh folder under the system's temporary folder, removed with everything in it at the end
// of the test. Every file a test writes goes into one: two suites run at once on one machine, and
// a fixed name in the shared folder is a file they share.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A path as the wide-character Win32 calls take it: each byte widened on its own, so that a path
// that is not UTF-8 keeps its bytes.
inline std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

struct TempFolder {
  std::string path;

  // Throws when no folder can be made: an empty path would put the test's files at the root.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelda-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), pattern);
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Creates the file `relative` (and the folders on its way) with `content`; returns its path.
  std::string AddFile(const std::string& relative, const std::string& content = "") const {
    return AddFileAt(path + "/" + relative, content);
  }
  std::string AddFolder(const std::string& relative) const {
    return AddFolderAt(path + "/" + relative);
  }

  // The same at a full path.
  static std::string AddFileAt(const std::string& file, const std::string& content = "") {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file) << content;
    return file;
  }
  static std::string AddFolderAt(const std::string& folder) {
    std::filesystem::create_directories(folder);
    return folder;
  }
};
