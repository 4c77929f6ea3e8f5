#include "host/lib/elf_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>  // ElfW: the ELF types of this process's own class
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace host {
namespace {

#if defined(__x86_64__)
constexpr uint16_t kOwnMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kOwnMachine = EM_AARCH64;
#else
#error "the ELF machine of the libraries this build loads is not known here"
#endif
constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Whether `size` bytes from `offset` lie within `length`. Both come from the file's headers, so
// their sum may overflow: it is never made.
bool Within(uint64_t offset, uint64_t size, uint64_t length) {
  return offset <= length && size <= length - offset;
}

bool CutShort(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint64_t length = uint64_t(st.st_size);
  ElfW(Ehdr) header{};
  const ssize_t got = pread(fd, &header, sizeof header, 0);
  if (got < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
  // Of the fields the loader compares with its own first, those present must be this process's:
  // another class, byte order or machine is refused by the loader before it maps anything.
  const size_t present = size_t(got);
  if (present > EI_CLASS && header.e_ident[EI_CLASS] != kOwnClass) return false;
  if (present > EI_DATA && header.e_ident[EI_DATA] != kOwnByteOrder) return false;
  if (present >= offsetof(ElfW(Ehdr), e_machine) + sizeof header.e_machine &&
      header.e_machine != kOwnMachine)
    return false;
  if (present < sizeof header) return true;
  // The loader refuses entries of another size, whose layout this check could not read either.
  if (header.e_phentsize != sizeof(ElfW(Phdr))) return false;
  std::vector<ElfW(Phdr)> table(header.e_phnum);
  const size_t tableBytes = table.size() * sizeof(ElfW(Phdr));
  if (!Within(header.e_phoff, tableBytes, length)) return true;
  // A short read here means the file changed since fstat: the loader meets what it is now.
  if (pread(fd, table.data(), tableBytes, off_t(header.e_phoff)) != ssize_t(tableBytes))
    return false;
  for (const ElfW(Phdr)& segment : table)
    if (segment.p_type == PT_LOAD && !Within(segment.p_offset, segment.p_filesz, length))
      return true;
  return false;
}

}  // namespace

bool ElfFileCutShort(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool cut = CutShort(fd);
  close(fd);
  return cut;
}

}  // namespace host
