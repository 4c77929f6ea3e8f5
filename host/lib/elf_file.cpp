#include "host/lib/elf_file.h"

#include <elf.h>
#include <link.h>  // ElfW: the ELF types of this process's own class
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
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

// The machines a library is commonly built for, by the names their makers give them.
struct ElfMachine {
  uint16_t machine;
  const char* name;
};
constexpr ElfMachine kElfMachines[] = {
    {EM_386, "x86 (32-bit)"},   {EM_X86_64, "x86-64"},   {EM_ARM, "ARM (32-bit)"},
    {EM_AARCH64, "AArch64"},    {EM_RISCV, "RISC-V"},    {EM_PPC, "PowerPC"},
    {EM_PPC64, "PowerPC 64"},   {EM_S390, "IBM Z"},      {EM_MIPS, "MIPS"},
    {EM_SPARC, "SPARC"},        {EM_SPARCV9, "SPARC 64"}, {EM_IA_64, "IA-64"},
    {EM_LOONGARCH, "LoongArch"},
};

std::string MachineName(uint16_t machine) {
  for (const ElfMachine& m : kElfMachines)
    if (m.machine == machine) return m.name;
  return "ELF machine " + std::to_string(machine);
}

constexpr char kCutShort[] =
    "the file ends before the parts its header names: it is damaged or cut short";

// Whether `size` bytes from `offset` lie within `length`. Both come from the file's headers, so
// their sum may overflow: it is never made.
bool Within(uint64_t offset, uint64_t size, uint64_t length) {
  return offset <= length && size <= length - offset;
}

// false, with the reason: the file is a library cut short.
bool CutShort(std::string* reason) {
  *reason = kCutShort;
  return false;
}

// The machine an ELF header names, read in the byte order its identification gives; false where
// that byte order is none the format has.
bool MachineOf(const ElfW(Ehdr)& header, uint16_t* machine) {
  const auto* field = reinterpret_cast<const unsigned char*>(&header.e_machine);
  switch (header.e_ident[EI_DATA]) {
    case ELFDATA2LSB:
      *machine = uint16_t(field[0] | field[1] << 8);
      return true;
    case ELFDATA2MSB:
      *machine = uint16_t(field[0] << 8 | field[1]);
      return true;
  }
  return false;
}

// Where the file holds the `size` bytes that the loader maps at `address` (as the library's
// headers give it, before the loader places the library): within the file bytes of one loadable
// segment, all of which lie within the file. false where no loadable segment holds them all.
bool FileOffsetOf(const std::vector<ElfW(Phdr)>& table, uint64_t address, uint64_t size,
                  uint64_t* offset) {
  for (const ElfW(Phdr)& segment : table) {
    if (segment.p_type != PT_LOAD || address < segment.p_vaddr) continue;
    const uint64_t into = address - segment.p_vaddr;
    if (!Within(into, size, segment.p_filesz)) continue;
    *offset = segment.p_offset + into;
    return true;
  }
  return false;
}

// Whether `searchPath` names $ORIGIN as the loader reads it: "${ORIGIN}", or "$ORIGIN" where no
// character of a name follows ("$ORIGINAL" is a folder of that name to the loader).
bool NamesOrigin(const std::string& searchPath) {
  const auto inName = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  for (size_t at = searchPath.find('$'); at != std::string::npos;
       at = searchPath.find('$', at + 1)) {
    if (searchPath.compare(at, 9, "${ORIGIN}") == 0) return true;
    if (searchPath.compare(at, 7, "$ORIGIN") == 0 &&
        (at + 7 == searchPath.size() || !inName(searchPath[at + 7])))
      return true;
  }
  return false;
}

// Reads the library search paths (RUNPATH, RPATH) of the dynamic section that `dynamic` names,
// where the loader reads them: by address, in the loadable segments. false where those do not
// hold the section, or the string table with each search path whole; else *namesOrigin is set
// where one names $ORIGIN.
bool ReadSearchPaths(int fd, const std::vector<ElfW(Phdr)>& table, const ElfW(Phdr)& dynamic,
                     bool* namesOrigin) {
  uint64_t at = 0;
  if (!FileOffsetOf(table, dynamic.p_vaddr, dynamic.p_filesz, &at)) return false;
  std::vector<ElfW(Dyn)> entries(dynamic.p_filesz / sizeof(ElfW(Dyn)));
  const size_t entryBytes = entries.size() * sizeof(ElfW(Dyn));
  // A short read here means the file changed since fstat: the loader meets what it is now.
  if (pread(fd, entries.data(), entryBytes, off_t(at)) != ssize_t(entryBytes)) return true;
  // Without a string table, one at an address that no segment holds.
  uint64_t strings = ~uint64_t(0), stringsSize = 0;
  std::vector<uint64_t> searchPaths;  // where each starts in the string table
  for (const ElfW(Dyn)& entry : entries) {
    if (entry.d_tag == DT_NULL) break;
    if (entry.d_tag == DT_STRTAB) strings = entry.d_un.d_ptr;
    if (entry.d_tag == DT_STRSZ) stringsSize = entry.d_un.d_val;
    if (entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH)
      searchPaths.push_back(entry.d_un.d_val);
  }
  if (searchPaths.empty()) return true;
  if (!FileOffsetOf(table, strings, stringsSize, &at)) return false;
  std::string text(size_t(stringsSize), '\0');
  if (pread(fd, &text[0], text.size(), off_t(at)) != ssize_t(text.size())) return true;
  for (uint64_t start : searchPaths) {
    // From past the table's end too, no NUL is found.
    const size_t end = text.find('\0', start);
    if (end == std::string::npos) return false;
    if (NamesOrigin(text.substr(start, end - start))) *namesOrigin = true;
  }
  return true;
}

}  // namespace

bool CheckElfFile(int fd, uint64_t length, bool* namesOrigin, std::string* reason) {
  *namesOrigin = false;
  ElfW(Ehdr) header{};
  const ssize_t got = pread(fd, &header, sizeof header, 0);
  if (got < 0) return true;
  const size_t present = size_t(got);
  // An empty file, or the magic's first bytes alone, is a library cut before its header; the
  // loader would say only "file too short".
  if (std::memcmp(header.e_ident, ELFMAG, std::min(present, size_t(SELFMAG))) != 0) return true;
  if (present < SELFMAG) return CutShort(reason);
  // Another machine's library the loader passes over as if it were not there at all. The field
  // lies at the same offset in headers of either class, so the machine is named whatever the
  // file's class and byte order.
  uint16_t machine = 0;
  if (present >= offsetof(ElfW(Ehdr), e_machine) + sizeof header.e_machine &&
      MachineOf(header, &machine) && machine != kOwnMachine) {
    *reason = "the plug-in is built for another kind of machine (" + MachineName(machine) +
              "); this host runs on " + MachineName(kOwnMachine);
    return false;
  }
  // A library of this machine of another class or byte order, or one whose fields the loader
  // compares with its own first are missing, the loader refuses in its words before it maps
  // anything.
  if (present > EI_CLASS && header.e_ident[EI_CLASS] != kOwnClass) return true;
  if (present > EI_DATA && header.e_ident[EI_DATA] != kOwnByteOrder) return true;
  if (present < sizeof header) return CutShort(reason);
  // The loader refuses entries of another size, whose layout this check could not read either.
  if (header.e_phentsize != sizeof(ElfW(Phdr))) return true;
  std::vector<ElfW(Phdr)> table(header.e_phnum);
  const size_t tableBytes = table.size() * sizeof(ElfW(Phdr));
  if (!Within(header.e_phoff, tableBytes, length)) return CutShort(reason);
  // A short read here means the file changed since fstat: the loader meets what it is now.
  if (pread(fd, table.data(), tableBytes, off_t(header.e_phoff)) != ssize_t(tableBytes))
    return true;
  for (const ElfW(Phdr)& segment : table)
    if (segment.p_type == PT_LOAD && !Within(segment.p_offset, segment.p_filesz, length))
      return CutShort(reason);
  for (const ElfW(Phdr)& segment : table)
    if (segment.p_type == PT_DYNAMIC && !ReadSearchPaths(fd, table, segment, namesOrigin))
      return CutShort(reason);
  return true;
}

}  // namespace host
