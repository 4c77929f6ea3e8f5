// A file's bytes, read and written whole or with a placeholder overwritten, the names in a
// folder, what a link holds and a socket at a name, for the tests of the frame files.
#pragma once

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

// Every byte of the file at `path`; none when it cannot be read.
inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Writes `bytes` to `path`, replacing what the file held.
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Overwrites each `placeholder` in `bytes` with `text`, padded with NULs to the placeholder's
// length, so that a file keeps its size and its layout (a name in a library's string table);
// false, with nothing overwritten, where `text` is longer, and where no placeholder is there.
inline bool OverwritePlaceholder(std::vector<uint8_t>* bytes, const std::string& placeholder,
                                 const std::string& text) {
  if (text.size() > placeholder.size()) return false;
  std::string padded = text;
  padded.resize(placeholder.size(), '\0');
  bool found = false;
  auto at = bytes->begin();
  while ((at = std::search(at, bytes->end(), placeholder.begin(), placeholder.end())) !=
         bytes->end()) {
    at = std::copy(padded.begin(), padded.end(), at);
    found = true;
  }
  return found;
}

// The names in a folder, "." and ".." left out, in order.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
      names.push_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// What the symbolic link at `path` holds; empty when there is none.
inline std::string LinkText(const std::string& path) {
  std::error_code none;
  return std::filesystem::read_symlink(path, none).string();
}

// Makes a socket at `path`, as a program that serves there leaves one; false where none can be
// made.
inline bool MakeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool made =
      s >= 0 && bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (s >= 0) close(s);
  return made;
}

}  // namespace testing_support
