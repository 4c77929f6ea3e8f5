// A plug-in file as a user may have it: cut short by an interrupted copy or download (refused
// with a message, never a crash inside the system's loader, while a file that is no library of
// this machine keeps the loader's own reason), reached through a symbolic link (its PiPL is the
// one beside the file the link names), or without its PiPL (info says so and fails; other
// commands still load it). Each host is started as a user's shell starts it (HostLimits).
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/host_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::FileBytes;
using testing_support::WriteBytes;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

std::string Warp() { return Plugin("AE_Kelda_Warp"); }
std::string PiplBeside(const std::string& library) {
  return library.substr(0, library.size() - 3) + ".pipl";
}

constexpr char kCutShort[] =
    ": the file ends before the parts its header names: it is damaged or cut short\n";

// Where a 64-bit library file holds what its headers name.
struct ElfLayout {
  size_t tableStart = 0, tableEnd = 0;  // the program header table
  size_t firstLoad = 0;                 // the table's entry of the first loadable segment
  size_t loadEnd = 0;                   // the end of the file bytes of the last loadable segment
};

ElfLayout LayoutOf(const Bytes& file) {
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  ElfLayout layout;
  layout.tableStart = header.e_phoff;
  layout.tableEnd = header.e_phoff + size_t(header.e_phnum) * header.e_phentsize;
  for (size_t entry = layout.tableStart; entry < layout.tableEnd; entry += header.e_phentsize) {
    Elf64_Phdr segment;
    std::memcpy(&segment, file.data() + entry, sizeof segment);
    if (segment.p_type != PT_LOAD) continue;
    if (layout.firstLoad == 0) layout.firstLoad = entry;
    layout.loadEnd = std::max(layout.loadEnd, size_t(segment.p_offset + segment.p_filesz));
  }
  return layout;
}

// Sets the field at `offset` of a header in `file`, in this machine's byte order.
template <typename Field>
void SetField(Bytes* file, size_t offset, Field value) {
  std::memcpy(file->data() + offset, &value, sizeof value);
}

// A copy of the plug-in cut anywhere the loader would map or read past its end is refused with
// exit 1 and the message alone, and the host ends by itself, not by a signal; so is a whole copy
// whose headers name bytes with an offset and a size whose sum wraps around past the largest
// file. The whole copy, under the same name with the same PiPL beside it, loads.
TEST(CliPluginFileTest, ACutPluginFileIsRefusedAsCutShort) {
  const TempFolder temp;
  const Bytes whole = FileBytes(Warp());
  ASSERT_GT(whole.size(), sizeof(Elf64_Ehdr));
  ASSERT_EQ(whole[EI_CLASS], ELFCLASS64);
  const ElfLayout layout = LayoutOf(whole);
  ASSERT_GT(layout.firstLoad, 0u);
  fs::copy_file(PiplBeside(Warp()), temp.path + "/cut.pipl");
  HostLimits inFolder;
  inFolder.folder = temp.path;
  const auto refused = [&](const std::string& what, const Bytes& bytes) {
    WriteBytes(temp.path + "/cut.so", bytes);
    const HostRun run = RunHost({"info", "./cut.so"}, inFolder);
    EXPECT_EQ(run.signal, 0) << what;
    EXPECT_EQ(run.exitCode, 1) << what;
    EXPECT_EQ(run.output, "kelda-host: ./cut.so" + std::string(kCutShort)) << what;
  };
  struct Cut {
    const char* where;
    size_t length;
  };
  const Cut cuts[] = {
      {"inside the ELF header, before its machine", 12},
      {"inside the ELF header", sizeof(Elf64_Ehdr) - 4},
      {"inside the program header table", (layout.tableStart + layout.tableEnd) / 2},
      {"at 1000 bytes", 1000},
      {"at 10000 bytes", 10000},
      {"at 100000 bytes", 100000},
      {"one byte short of the last loadable segment's file bytes", layout.loadEnd - 1},
  };
  for (const Cut& c : cuts) {
    ASSERT_LT(c.length, whole.size()) << c.where;
    refused(std::string("cut ") + c.where + " (" + std::to_string(c.length) + " bytes)",
            Bytes(whole.begin(), whole.begin() + long(c.length)));
  }
  // 8 bytes short of 2^64: with any size of more than 8 bytes, the sum wraps around to a small
  // number.
  constexpr uint64_t kNearTheEnd = ~uint64_t(0) - 7;
  Bytes farTable = whole, farSegment = whole;
  SetField(&farTable, offsetof(Elf64_Ehdr, e_phoff), kNearTheEnd);
  SetField(&farSegment, layout.firstLoad + offsetof(Elf64_Phdr, p_offset), kNearTheEnd);
  SetField(&farSegment, layout.firstLoad + offsetof(Elf64_Phdr, p_filesz), uint64_t(16));
  refused("the program header table 8 bytes short of 2^64", farTable);
  refused("a loadable segment of 16 bytes, 8 bytes short of 2^64", farSegment);
  WriteBytes(temp.path + "/cut.so", whole);
  const HostRun loaded = RunHost({"info", "./cut.so"}, inFolder);
  EXPECT_EQ(loaded.exitCode, 0) << loaded.output;
  EXPECT_NE(loaded.output.find("\"Kelda Zizo\""), std::string::npos) << loaded.output;
}

// A file the loader refuses by its header before it maps anything keeps the loader's own
// reason, as the loader gives it to any program, even where the file is cut short too: text, a
// copy of the plug-in cut inside the ELF magic, and cut copies with a byte of the magic
// overwritten, marked as of another class, byte order or machine, or with program header
// entries of another size.
TEST(CliPluginFileTest, AFileTheLoaderRefusesByItsHeaderKeepsTheLoadersReason) {
  const TempFolder temp;
  const Bytes whole = FileBytes(Warp());
  const Bytes cut(whole.begin(), whole.begin() + 10000);
  Bytes noMagic = cut, otherClass = cut, otherByteOrder = cut, otherMachine = cut,
        otherEntrySize = cut;
  noMagic[EI_MAG1] = 'e';
  otherClass[EI_CLASS] = ELFCLASS32;
  otherByteOrder[EI_DATA] = otherByteOrder[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
  SetField(&otherMachine, offsetof(Elf64_Ehdr, e_machine), uint16_t(EM_SPARC));
  SetField(&otherEntrySize, offsetof(Elf64_Ehdr, e_phentsize), uint16_t(sizeof(Elf64_Phdr) + 8));
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"text", {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y', '\n'}},
      {"cut inside the magic", Bytes(whole.begin(), whole.begin() + 3)},
      {"with a byte of the magic overwritten", noMagic},
      {"of another class", otherClass},
      {"of another byte order", otherByteOrder},
      {"of another machine", otherMachine},
      {"with program header entries of another size", otherEntrySize},
  };
  for (const Case& c : cases) {
    const std::string file = temp.path + "/other.so";
    WriteBytes(file, c.bytes);
    // The loader refuses each of these before it maps anything, in this process as in the host.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_EQ(handle, nullptr) << c.what;
    const std::string reason = dlerror();
    const HostRun run = RunHost({"info", file});
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: " + reason + "\n") << c.what;
  }
}

// The PiPL of a plug-in reached through a link is the one beside the file the link names, link
// after link, a relative one from its own folder.
TEST(CliPluginFileTest, ALinkedPluginsPiplIsTheOneBesideTheFileItNames) {
  const TempFolder temp;
  fs::create_symlink(Warp(), temp.path + "/w.so");
  fs::create_directory(temp.path + "/links");
  fs::create_symlink("../w.so", temp.path + "/links/chain.so");
  for (const char* name : {"./w.so", "./links/chain.so"}) {
    HostLimits inFolder;
    inFolder.folder = temp.path;
    const HostRun run = RunHost({"info", name}, inFolder);
    EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.output;
    EXPECT_NE(run.output.find("PiPL " + PiplBeside(Warp()) + "\n"), std::string::npos)
        << name << "\n" << run.output;
    EXPECT_NE(run.output.find("\"Kelda Zizo\""), std::string::npos) << name << "\n"
                                                                   << run.output;
  }
}

// info of a plug-in whose PiPL cannot be read says why on standard error and fails, though it
// still lists the parameters; a PiPL beside a link to it is not its own. render loads it still.
TEST(CliPluginFileTest, InfoFailsOnAPluginWhosePiplCannotBeRead) {
  const TempFolder temp;
  fs::create_directory(temp.path + "/lone");
  fs::copy_file(Warp(), temp.path + "/lone/warp.so");
  fs::create_symlink("lone/warp.so", temp.path + "/linked.so");
  fs::copy_file(PiplBeside(Warp()), temp.path + "/linked.pipl");
  const std::string stdoutFile = temp.path + "/stdout.txt";
  for (const char* name : {"./lone/warp.so", "./linked.so"}) {
    HostLimits inFolder;
    inFolder.folder = temp.path;
    inFolder.outputFile = stdoutFile;
    const HostRun run = RunHost({"info", name}, inFolder);
    const Bytes printed = FileBytes(stdoutFile);
    const std::string out(printed.begin(), printed.end());
    EXPECT_EQ(run.exitCode, 1) << name << "\n" << run.output << out;
    EXPECT_EQ(run.output, "kelda-host: cannot open ./lone/warp.pipl\n") << name;
    EXPECT_EQ(out.find("PiPL"), std::string::npos) << name << "\n" << out;
    EXPECT_NE(out.find("parameters ("), std::string::npos) << name << "\n" << out;
  }
  HostLimits inFolder;
  inFolder.folder = temp.path;
  const HostRun rendered =
      RunHost({"render", "./lone/warp.so", "--size", "8x4", "--hash"}, inFolder);
  EXPECT_EQ(rendered.exitCode, 0) << rendered.output;
}

}  // namespace
