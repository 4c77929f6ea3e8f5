// A plug-in file as a user may have it: cut short by an interrupted copy or download (refused with
// a message, never a crash inside the system's loader), built for another machine (said as such), a
// file that is no library at all (the loader's own reason), no file at all (a folder, a FIFO, a
// socket or a device, refused, never opened), reached through a symbolic link (its PiPL is the one
// beside the file the link names), kept in a folder such as /tmp where anyone may put a library
// beside it that the loader would look for there (refused), or without a PiPL that can be read
// (missing, no file, far too large, or damaged: info says why, naming the file, and fails; other
// commands still load it). Each host is started as a user's shell starts it (HostLimits).
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/lib/pipl.h"
#include "tests/host/host_process.h"
#include "tests/host/needs_a_library/library_needing.h"
#include "tests/host/open_watch.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::FileBytes;
using testing_support::OverwritePlaceholder;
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
  size_t dynamicEntry = 0;              // the table's entry of the dynamic section
  size_t dynamic = 0;                   // the dynamic section itself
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
    if (segment.p_type == PT_DYNAMIC) {
      layout.dynamicEntry = entry;
      layout.dynamic = segment.p_offset;
    }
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

// Where the value of the entry `tag` of the dynamic section of `file` lies, 0 where it has none.
size_t DynamicValueOf(const Bytes& file, int64_t tag) {
  for (size_t entry = LayoutOf(file).dynamic; entry + sizeof(Elf64_Dyn) <= file.size();
       entry += sizeof(Elf64_Dyn)) {
    Elf64_Dyn dynamic;
    std::memcpy(&dynamic, file.data() + entry, sizeof dynamic);
    if (dynamic.d_tag == tag) return entry + offsetof(Elf64_Dyn, d_un);
    if (dynamic.d_tag == DT_NULL) break;
  }
  return 0;
}

// A copy of the plug-in cut anywhere the loader would map or read past its end is refused with
// exit 1 and the message alone, and the host ends by itself, not by a signal; so is a whole copy
// whose headers name bytes with an offset and a size whose sum wraps around past the largest
// file, and one whose dynamic section or string table the loader would read where its loadable
// segments hold no bytes of the file, or whose library search path the string table does not
// hold whole (past its end, or without the NUL that ends it). The whole copy, under the same
// name with the same PiPL beside it, loads.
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
      {"to nothing", 0},
      {"inside the ELF magic", 3},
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
  // The dynamic section and what it names are read where the loader maps them, by address.
  Bytes farDynamic = whole, longDynamic = whole;
  SetField(&farDynamic, layout.dynamicEntry + offsetof(Elf64_Phdr, p_vaddr), kNearTheEnd);
  SetField(&longDynamic, layout.dynamicEntry + offsetof(Elf64_Phdr, p_filesz), kNearTheEnd);
  refused("the dynamic section 8 bytes short of 2^64", farDynamic);
  refused("a dynamic section that runs past its segment", longDynamic);
  // A plug-in with a library search path ($ORIGIN).
  const Bytes searching = FileBytes(KELDA_PLUGIN_WITH_LIBRARY_BESIDE);
  uint64_t searchPathStart = 0;  // in the string table
  ASSERT_GT(DynamicValueOf(searching, DT_RUNPATH), 0u);
  std::memcpy(&searchPathStart, searching.data() + DynamicValueOf(searching, DT_RUNPATH),
              sizeof searchPathStart);
  Bytes farStrings = searching, farSearchPath = searching, openSearchPath = searching;
  SetField(&farStrings, DynamicValueOf(searching, DT_STRTAB), kNearTheEnd);
  SetField(&farSearchPath, DynamicValueOf(searching, DT_RUNPATH), kNearTheEnd);
  SetField(&openSearchPath, DynamicValueOf(searching, DT_STRSZ), searchPathStart + 3);
  refused("the string table 8 bytes short of 2^64", farStrings);
  refused("the library search path 8 bytes short of 2^64 into the string table", farSearchPath);
  refused("a string table that ends inside the library search path", openSearchPath);
  WriteBytes(temp.path + "/cut.so", whole);
  const HostRun loaded = RunHost({"info", "./cut.so"}, inFolder);
  EXPECT_EQ(loaded.exitCode, 0) << loaded.output;
  EXPECT_NE(loaded.output.find("\"Kelda Zizo\""), std::string::npos) << loaded.output;
}

// A file the loader refuses by its header before it maps anything keeps the loader's own
// reason, as the loader gives it to any program, even where the file is cut short too: text, and
// cut copies with a byte of the magic overwritten, of this machine in another class or byte
// order (its machine field in that byte order too), or with program header entries of another
// size.
TEST(CliPluginFileTest, AFileTheLoaderRefusesByItsHeaderKeepsTheLoadersReason) {
  const TempFolder temp;
  const Bytes whole = FileBytes(Warp());
  const Bytes cut(whole.begin(), whole.begin() + 10000);
  Bytes noMagic = cut, otherClass = cut, otherByteOrder = cut, otherEntrySize = cut;
  noMagic[EI_MAG1] = 'e';
  otherClass[EI_CLASS] = ELFCLASS32;
  otherByteOrder[EI_DATA] = otherByteOrder[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
  std::swap(otherByteOrder[offsetof(Elf64_Ehdr, e_machine)],
            otherByteOrder[offsetof(Elf64_Ehdr, e_machine) + 1]);
  SetField(&otherEntrySize, offsetof(Elf64_Ehdr, e_phentsize), uint16_t(sizeof(Elf64_Phdr) + 8));
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"text", {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y', '\n'}},
      {"two bytes of text", {'n', 'o'}},
      {"with a byte of the magic overwritten", noMagic},
      {"of another class", otherClass},
      {"of another byte order", otherByteOrder},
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

// A library built for another machine, of which the loader says only that there is no such
// file, is said to be built for that machine, whole or cut short, of whatever class and byte
// order (its machine read in that byte order: a big-endian library's is not this machine's
// read backwards), and whether or not the host knows the machine's name.
TEST(CliPluginFileTest, APluginBuiltForAnotherMachineIsSaidToBe) {
  const TempFolder temp;
  const Bytes whole = FileBytes(Warp());
  ASSERT_EQ(FileBytes(Warp())[EI_DATA], ELFDATA2LSB);
  ASSERT_EQ(whole[offsetof(Elf64_Ehdr, e_machine)], EM_X86_64);
  struct Case {
    const char* what;
    uint16_t machine;
    size_t length;
    const char* named;
    unsigned char elfClass = ELFCLASS64;
    unsigned char byteOrder = ELFDATA2LSB;
  };
  const Case cases[] = {
      {"an AArch64 library", EM_AARCH64, whole.size(), "AArch64"},
      {"a RISC-V library cut short", EM_RISCV, 10000, "RISC-V"},
      {"a library of a machine without a name here", 0x1234, whole.size(), "ELF machine 4660"},
      {"a big-endian IBM Z library", EM_S390, whole.size(), "IBM Z", ELFCLASS64, ELFDATA2MSB},
      {"a big-endian PowerPC 64 library", EM_PPC64, whole.size(), "PowerPC 64", ELFCLASS64,
       ELFDATA2MSB},
      {"a 32-bit ARM library", EM_ARM, whole.size(), "ARM (32-bit)", ELFCLASS32},
  };
  const std::string file = temp.path + "/other.so";
  fs::copy_file(PiplBeside(Warp()), temp.path + "/other.pipl");
  for (const Case& c : cases) {
    Bytes bytes(whole.begin(), whole.begin() + long(c.length));
    bytes[EI_CLASS] = c.elfClass;
    bytes[EI_DATA] = c.byteOrder;
    const size_t machine = offsetof(Elf64_Ehdr, e_machine);
    const bool bigEndian = c.byteOrder == ELFDATA2MSB;
    bytes[machine + (bigEndian ? 1 : 0)] = uint8_t(c.machine);
    bytes[machine + (bigEndian ? 0 : 1)] = uint8_t(c.machine >> 8);
    WriteBytes(file, bytes);
    const HostRun run = RunHost({"info", file});
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: " + file +
                              ": the plug-in is built for another kind of machine (" + c.named +
                              "); this host runs on x86-64\n")
        << c.what;
  }
}

// Where a plug-in file or its PiPL is expected, a folder, a FIFO, a socket, a device or a file no
// PiPL could be (far too large, unreadable), itself or where a link leads, stops no command and
// holds none: a plug-in is refused with the reason, and a PiPL that cannot be read is said by
// info, naming it, while render, set and press load the plug-in without it. At the name of a
// plug-in of the build in its folder (KELDA_PLUGIN_DIR), what stands there is that plug-in, and
// is said to be no file, not taken for no plug-in at all; a link there to nothing is said to lead
// to no file. What is no file is looked at and never opened, since an open may act on a device (a
// tape rewinds), wherever the test can watch it: everything it makes, and a device it makes as
// root. So is a device, or a link to one, that another program puts at the name after the host
// found a file there (the preloaded fake swaps it in as the host opens the name). Another user's
// link in a sticky, world-writable folder at the PiPL's name is not followed, as at the plug-in's.
TEST(CliPluginFileTest, NoFileWhereAPluginOrItsPiplIsExpectedIsRefused) {
  constexpr uid_t kSecondUser = 65534;
  enum Where {
    kAtPlugin,       // ./w.so, named so
    kAtPipl,         // ./w.pipl, beside the plug-in ./w.so
    kAtBuiltPlugin,  // AE_Kelda_W.so in the plug-in folder, named by its short name, w
  };
  struct Case {
    const char* what;
    Where where;
    std::function<void(const std::string& path)> make;
    std::string reason;
    uid_t user;  // 0: the test's own
    bool makingTakesRoot = false;
    bool swappedIn = false;  // made beside, and put at the name as the host opens it
  };
  const auto folder = [](const std::string& path) { fs::create_directory(path); };
  const auto fifo = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); };
  const auto socketAt = [](const std::string& path) {
    ASSERT_TRUE(testing_support::MakeSocket(path));
  };
  // A device that reads as zeros without end, as /dev/zero.
  const auto zeroDevice = [](const std::string& path) {
    ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)), 0) << std::strerror(errno);
  };
  const auto linkTo = [](const std::string& target) {
    return [target](const std::string& path) { fs::create_symlink(target, path); };
  };
  const auto nullDevice = [](const std::string& path) {
    ASSERT_TRUE(MakeNullDevice(path)) << std::strerror(errno);
  };
  const auto linkToNullDevice = [](const std::string& path) {
    ASSERT_TRUE(MakeLinkToNullDevice(path)) << std::strerror(errno);
  };
  const std::vector<Case> cases = {
      {"a folder", kAtPlugin, folder, "Is a directory", 0},
      {"a FIFO", kAtPlugin, fifo, "a pipe, not a file", 0},
      {"a socket", kAtPlugin, socketAt, "a socket, not a file", 0},
      {"a link to /dev/zero", kAtPlugin, linkTo("/dev/zero"), "a device, not a file", 0},
      {"a device", kAtPlugin, zeroDevice, "a device, not a file", 0, true},
      {"a folder", kAtBuiltPlugin, folder, "Is a directory", 0},
      {"a FIFO", kAtBuiltPlugin, fifo, "a pipe, not a file", 0},
      {"a device", kAtBuiltPlugin, zeroDevice, "a device, not a file", 0, true},
      {"a link to nothing", kAtBuiltPlugin, linkTo("nothing"), "No such file or directory", 0},
      {"a folder", kAtPipl, folder, "Is a directory", 0},
      {"a FIFO", kAtPipl, fifo, "a pipe, not a file", 0},
      {"a socket", kAtPipl, socketAt, "a socket, not a file", 0},
      {"a link to /dev/zero", kAtPipl, linkTo("/dev/zero"), "a device, not a file", 0},
      {"a link to a FIFO", kAtPipl, linkTo("fifo"), "a pipe, not a file", 0},
      {"a link to a device", kAtPipl,
       [&](const std::string& path) {
         zeroDevice(fs::path(path).parent_path() / "zero");
         fs::create_symlink("zero", path);
       },
       "a device, not a file", 0, true},
      {"a device put there as it is opened", kAtPlugin, nullDevice, "a device, not a file", 0, true,
       true},
      {"a link to a device put there as it is opened", kAtPlugin, linkToNullDevice,
       "a device, not a file", 0, true, true},
      {"a device put there as it is opened", kAtPipl, nullDevice, "a device, not a file", 0, true,
       true},
      {"a file larger than any PiPL", kAtPipl,
       [](const std::string& path) { WriteBytes(path, Bytes(host::kMaxPiplBytes + 1, 0)); },
       "it holds " + std::to_string(host::kMaxPiplBytes + 1) +
           " bytes, where a PiPL holds at most " + std::to_string(host::kMaxPiplBytes),
       0},
      {"a file its user may not read", kAtPipl,
       [](const std::string& path) {
         fs::copy_file(PiplBeside(Warp()), path);
         ASSERT_EQ(chmod(path.c_str(), 0), 0);
       },
       "Permission denied", kSecondUser},
      // As the plug-in's own name: the folder as /tmp, the link to a sound PiPL.
      {"another user's link in a sticky, world-writable folder", kAtPipl,
       [](const std::string& path) {
         ASSERT_EQ(chmod(fs::path(path).parent_path().c_str(), 01777), 0);
         fs::create_symlink(PiplBeside(Warp()), path);
         ASSERT_EQ(lchown(path.c_str(), kSecondUser, kSecondUser), 0);
       },
       "Permission denied (another user's link in a sticky, world-writable folder, which the "
       "system does not follow)",
       0, true},
  };
  for (const Case& c : cases) {
    const bool atPipl = c.where == kAtPipl, built = c.where == kAtBuiltPlugin;
    const std::string what = std::string(c.what) + (atPipl  ? " at the PiPL's name"
                                                    : built ? " at a built plug-in's name"
                                                            : " at the plug-in's name");
    // Starting the host as another user, and making a device, take root.
    if ((c.user != 0 || c.makingTakesRoot) && geteuid() != 0) continue;
    const TempFolder temp;
    ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((temp.path + "/fifo").c_str(), 0644), 0);
    fs::copy_file(atPipl ? Warp() : PiplBeside(Warp()), temp.path + (atPipl ? "/w.so" : "/w.pipl"));
    const std::string name = atPipl ? "./w.pipl" : built ? "./AE_Kelda_W.so" : "./w.so";
    // The plug-in as info is given it, and as the host names it.
    const std::string plugin = built ? "w" : "./w.so";
    const std::string pluginShown = built ? temp.path + "/AE_Kelda_W.so" : "./w.so";
    const std::string made = c.swappedIn ? temp.path + "/swapped" : temp.path + "/" + name;
    // A file the host finds at the name when it looks, and opens.
    if (c.swappedIn) fs::copy_file(atPipl ? PiplBeside(Warp()) : Warp(), temp.path + "/" + name);
    c.make(made);
    // Watched where it is the test's own: another program may open /dev/zero meanwhile.
    struct stat st;
    const bool watched = stat(made.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
                         fs::canonical(made).string().rfind(temp.path + "/", 0) == 0;
    const OpenWatch watch(watched ? made : "");
    const std::string printed = temp.path + "/stdout.txt";
    HostLimits limits;
    limits.folder = temp.path;
    limits.outputFile = printed;
    limits.user = c.user;
    limits.runSeconds = 30;
    if (built) limits.environment = {{"KELDA_PLUGIN_DIR", temp.path}};
    if (c.swappedIn) {
      limits.environment = {{"KELDA_FAKE_SWAP_AT_OPEN", name}, {"KELDA_FAKE_SWAP_IN", made}};
      PreloadIntoHost(KELDA_FAKE_SWAP_AT_OPEN_LIB, &limits);
    }
    const HostRun info = RunHost({"info", plugin}, limits);
    if (info.exitCode == kUserNotTaken) continue;
    if (c.swappedIn) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(made))) << what << ": nothing was put there";
    }
    EXPECT_FALSE(info.overran) << what;
    EXPECT_EQ(info.exitCode, 1) << what << "\n" << info.output;
    const Bytes listed = FileBytes(printed);
    if (!atPipl) {
      EXPECT_EQ(info.output, "kelda-host: " + pluginShown + ": " + c.reason + "\n") << what;
      EXPECT_TRUE(listed.empty()) << what;
      EXPECT_FALSE(watch.Opened()) << what << " was opened";
      continue;
    }
    EXPECT_EQ(info.output, "kelda-host: ./w.pipl: the PiPL cannot be read: " + c.reason + "\n")
        << what;
    EXPECT_NE(std::string(listed.begin(), listed.end()).find("parameters (44):\n"),
              std::string::npos)
        << what;
    const std::vector<std::vector<std::string>> loadingCommands = {
        {"render", "./w.so", "--size", "8x4", "--hash"},
        {"set", "./w.so", "Type=Bounce"},
        {"press", "./w.so", "Random"},
    };
    for (const std::vector<std::string>& command : loadingCommands) {
      const HostRun run = RunHost(command, limits);
      EXPECT_FALSE(run.overran) << what << ": " << command[0];
      EXPECT_EQ(run.exitCode, 0) << what << ": " << command[0] << "\n" << run.output;
    }
    EXPECT_FALSE(watch.Opened()) << what << " was opened";
  }
}

// The bytes of a PiPL file that holds `pipl`, each property's data padded to 4 bytes;
// `lengthAdded` is added to the last property's length field.
Bytes PiplFile(const host::Pipl& pipl, uint32_t lengthAdded = 0) {
  Bytes bytes = {uint8_t(pipl.version), uint8_t(pipl.version >> 8)};
  const auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  };
  // Four-character codes are little-endian integers: their bytes run backwards.
  const auto putCode = [&](const std::string& code) {
    bytes.insert(bytes.end(), code.rbegin(), code.rend());
  };
  put32(pipl.reserved);
  put32(uint32_t(pipl.properties.size()));
  for (const host::PiplProperty& p : pipl.properties) {
    putCode(p.vendor);
    putCode(p.key);
    put32(p.id);
    put32(uint32_t(p.data.size()) + (&p == &pipl.properties.back() ? lengthAdded : 0));
    bytes.insert(bytes.end(), p.data.begin(), p.data.end());
    bytes.insert(bytes.end(), (4 - p.data.size() % 4) % 4, 0);
  }
  return bytes;
}

host::Pipl WarpPipl() {
  host::Pipl pipl;
  std::string error;
  EXPECT_TRUE(host::ReadPiplFile(PiplBeside(Warp()), &pipl, &error)) << error;
  return pipl;
}

// info of a plug-in whose PiPL holds a property the host reads too short for its reader, one
// byte short of what the value takes (a four-character code with none), says which property and
// fails, as for any PiPL that cannot be read: no byte past the property is read or shown.
TEST(CliPluginFileTest, APiplPropertyTooShortForItsValueIsSaid) {
  struct Case {
    const char* key;
    size_t length;  // of its data, cut from the plug-in's own
    const char* value;
    size_t taken;
  };
  const Case cases[] = {
      {"kind", 3, "four-character code", 4},
      {"kind", 0, "four-character code", 4},
      {"name", 10, "length-prefixed string", 11},
      {"8664", 10, "NUL-terminated string", 11},
      {"ePVR", 3, "version", 4},
      {"eVER", 3, "32-bit number", 4},
      {"eINF", 1, "16-bit number", 2},
  };
  const TempFolder temp;
  fs::copy_file(Warp(), temp.path + "/w.so");
  const std::string printed = temp.path + "/stdout.txt";
  for (const Case& c : cases) {
    const std::string what = std::string(c.key) + " in " + std::to_string(c.length) + " bytes";
    host::Pipl pipl = WarpPipl();
    bool found = false;
    for (host::PiplProperty& p : pipl.properties) {
      if (p.key != c.key) continue;
      ASSERT_GT(p.data.size(), c.length) << what;
      p.data.resize(c.length);
      found = true;
    }
    ASSERT_TRUE(found) << what;
    WriteBytes(temp.path + "/w.pipl", PiplFile(pipl));
    HostLimits limits;
    limits.folder = temp.path;
    limits.outputFile = printed;
    const HostRun run = RunHost({"info", "./w.so"}, limits);
    EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: ./w.pipl: the PiPL cannot be read: property 8BIM/" +
                              std::string(c.key) + " holds " + std::to_string(c.length) +
                              " bytes, and its " + c.value + " takes " +
                              std::to_string(c.taken) + "\n")
        << what;
    const Bytes listed = FileBytes(printed);
    const std::string out(listed.begin(), listed.end());
    EXPECT_EQ(out.find("PiPL"), std::string::npos) << what << "\n" << out;
    EXPECT_NE(out.find("parameters (44):\n"), std::string::npos) << what << "\n" << out;
  }
}

// What a PiPL holds reaches the terminal only as printable text: the bytes of a damaged one's
// property name in its message, and a name, a category and a property's key with control bytes
// in info's listing, each byte that is not printable ASCII written as \xNN.
TEST(CliPluginFileTest, APiplsBytesReachTheTerminalOnlyAsText) {
  const TempFolder temp;
  fs::copy_file(Warp(), temp.path + "/w.so");
  const std::string printed = temp.path + "/stdout.txt";
  HostLimits limits;
  limits.folder = temp.path;
  limits.outputFile = printed;
  const auto printable = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); });
  };

  host::Pipl cut = WarpPipl();
  cut.properties.push_back({"8BIM", "H\x91\x89r", 0, 0, {1, 2, 3, 4}});
  WriteBytes(temp.path + "/w.pipl", PiplFile(cut, 4));
  const HostRun damaged = RunHost({"info", "./w.so"}, limits);
  EXPECT_EQ(damaged.exitCode, 1) << damaged.output;
  EXPECT_EQ(damaged.output, "kelda-host: ./w.pipl: the PiPL cannot be read: data of property "
                            "8BIM/H\\x91\\x89r cut short\n");

  host::Pipl odd = WarpPipl();
  for (host::PiplProperty& p : odd.properties) {
    if (p.key == "name") p.data = {7, 0x1B, '[', '2', 'J', 'Z', 0x9B, '\\'};
    if (p.key == "catg") p.key = "c\x07\x1B]";
  }
  // A second property of one key is listed with its own value.
  odd.properties.push_back({"8BIM", "name", 0, 0, {6, 'S', 'e', 'c', 'o', 'n', 'd'}});
  WriteBytes(temp.path + "/w.pipl", PiplFile(odd));
  const HostRun listed = RunHost({"info", "./w.so"}, limits);
  EXPECT_EQ(listed.exitCode, 0) << listed.output;
  const Bytes bytes = FileBytes(printed);
  const std::string out(bytes.begin(), bytes.end());
  EXPECT_TRUE(printable(out)) << out;
  EXPECT_NE(out.find("  8BIM/name  \"\\x1B[2JZ\\x9B\\\\\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  8BIM/c\\x07\\x1B]  \n"), std::string::npos) << out;
  EXPECT_NE(out.find("  8BIM/name  \"Second\"\n"), std::string::npos) << out;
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

// A plug-in that ships a library of its own beside its file and finds it through $ORIGIN, as
// plug-ins are shipped, loads however it is named: by a path, through a link from another folder
// (its text a full path, or one from the link's folder), or by a bare name in the current folder.
// The loader knows it by the path of its file, where the links lead, as dladdr gives it (the
// fixture shows that name as its parameters are set up); its PiPL is the one beside that file.
TEST(CliPluginFileTest, APluginFindsWhatLiesBesideItsFileHoweverItIsNamed) {
  const TempFolder temp;
  const std::string folder = temp.AddFolder("plug");
  const std::string needed = fs::path(KELDA_LIBRARY_BESIDE).filename().string();
  fs::copy_file(KELDA_PLUGIN_WITH_LIBRARY_BESIDE, folder + "/fx.so");
  fs::copy_file(KELDA_LIBRARY_BESIDE, folder + "/" + needed);
  fs::copy_file(PiplBeside(Warp()), folder + "/fx.pipl");
  temp.AddFolder("links");
  fs::create_symlink(folder + "/fx.so", temp.path + "/links/full.so");
  fs::create_symlink("../plug/fx.so", temp.path + "/links/relative.so");
  struct Case {
    const char* what;
    std::string in;    // the host's current folder
    std::string name;  // the plug-in as info is given it
    std::string file;  // the path the loader knows it by, without ".so"
  };
  const Case cases[] = {
      {"a path", temp.path, "./plug/fx.so", "./plug/fx"},
      {"a link from another folder", temp.path, "./links/full.so", folder + "/fx"},
      {"a relative link from another folder", temp.path, "./links/relative.so",
       "./links/../plug/fx"},
      {"a bare name in the current folder", folder, "fx.so", "./fx"},
  };
  const std::string printed = temp.path + "/stdout.txt";
  for (const Case& c : cases) {
    HostLimits limits;
    limits.folder = c.in;
    limits.outputFile = printed;
    const HostRun run = RunHost({"info", c.name}, limits);
    const Bytes bytes = FileBytes(printed);
    const std::string out(bytes.begin(), bytes.end());
    EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "host shows: loaded as " + c.file + ".so, with its own library\n")
        << c.what;
    EXPECT_EQ(out.rfind("PiPL " + c.file + ".pipl\n", 0), 0u) << c.what << "\n" << out;
  }
}

// A copy of the plug-in that finds a library of its own, with `searchPath` for its library search
// path, held in RPATH where `inRpath`, else in RUNPATH.
Bytes PluginSearching(const std::string& searchPath, bool inRpath) {
  const char* plugin =
      inRpath ? KELDA_PLUGIN_WITH_RPATH_PLACEHOLDER : KELDA_PLUGIN_WITH_RUNPATH_PLACEHOLDER;
  Bytes copy = FileBytes(plugin);
  EXPECT_TRUE(OverwritePlaceholder(&copy, KELDA_SEARCH_PATH_PLACEHOLDER, searchPath))
      << searchPath << " in place of the placeholder in " << plugin;
  return copy;
}

// A plug-in whose library search path names $ORIGIN has the loader look beside its file for the
// libraries it needs; in a sticky, world-writable folder such as /tmp any user may put one there.
// bob's plug-in there, with alice's library of the name it needs beside it (which says "with
// alice's library" where it runs), is refused before the loader opens it, and no code runs: for
// either spelling, in RUNPATH or RPATH, after another folder, and where bob names it through a
// link of his own folder (the folder that counts is the file's). The rule reaches no further: the
// plug-in loads in bob's own folder, and through bob's link in the shared folder to it; in the
// shared folder, one whose search path names bob's own folder in full loads with bob's library,
// and one that names "$ORIGINAL", a folder of that name to the loader, is left to the loader.
TEST(CliPluginFileTest, APluginSearchingItsOwnFolderIsRefusedInAStickyWorldWritableFolder) {
  constexpr uid_t kBob = 65534, kAlice = 65533;
  if (geteuid() != 0)
    GTEST_SKIP() << "the test runs the host as one user beside another's files, which takes "
                    "root; it runs as user "
                 << geteuid();
  const std::string needed = fs::path(KELDA_LIBRARY_BESIDE).filename().string();
  Bytes alices = FileBytes(KELDA_LIBRARY_BESIDE);
  ASSERT_TRUE(OverwritePlaceholder(&alices, "with its own library", "with alice's library"));
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  const std::string shared = temp.AddFolder("shared"), own = temp.AddFolder("own");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  WriteBytes(shared + "/" + needed, alices);
  fs::copy_file(KELDA_LIBRARY_BESIDE, own + "/" + needed);
  fs::create_symlink("../shared/fx.so", own + "/to-shared.so");
  fs::create_symlink("../own/fx.so", shared + "/to-own.so");
  for (const std::string& folder : {shared, own})
    fs::copy_file(PiplBeside(Warp()), folder + "/fx.pipl");
  for (const std::string& bobs : {own, own + "/" + needed, own + "/to-shared.so", own + "/fx.pipl",
                                  shared + "/to-own.so", shared + "/fx.pipl"})
    ASSERT_EQ(lchown(bobs.c_str(), kBob, kBob), 0) << bobs;
  ASSERT_EQ(lchown((shared + "/" + needed).c_str(), kAlice, kAlice), 0);
  const std::string refused =
      " library search path names $ORIGIN, and in a sticky, world-writable folder any user may "
      "put a library beside it: keep the plug-in in a folder of your own\n";
  const auto loaded = [](const std::string& as) {
    return "host shows: loaded as " + as + ", with its own library\n";
  };
  struct Case {
    const char* what;
    std::string searchPath;
    bool inRpath;
    const char* given;  // the plug-in as info is given it: fx.so in either folder, or a link
    std::string says;   // on standard error
  };
  const Case cases[] = {
      {"$ORIGIN in RUNPATH", "$ORIGIN", false, "./shared/fx.so",
       "kelda-host: ./shared/fx.so: its" + refused},
      {"${ORIGIN} in RUNPATH", "${ORIGIN}", false, "./shared/fx.so",
       "kelda-host: ./shared/fx.so: its" + refused},
      {"$ORIGIN/. after another folder, in RPATH", "/opt/kelda/lib:$ORIGIN/.", true,
       "./shared/fx.so", "kelda-host: ./shared/fx.so: its" + refused},
      {"$ORIGIN, through a link of bob's own folder", "$ORIGIN", false, "./own/to-shared.so",
       "kelda-host: ./own/to-shared.so: it leads to ./own/../shared/fx.so, whose" + refused},
      {"$ORIGIN in bob's own folder", "$ORIGIN", false, "./own/fx.so", loaded("./own/fx.so")},
      {"$ORIGIN in RPATH, through bob's link in the shared folder", "$ORIGIN", true,
       "./shared/to-own.so", loaded("./shared/../own/fx.so")},
      {"bob's own folder in full", own, false, "./shared/fx.so", loaded("./shared/fx.so")},
      {"$ORIGINAL", "$ORIGINAL", false, "./shared/fx.so",
       "kelda-host: ./shared/fx.so: " + needed +
           ": cannot open shared object file: No such file or directory\n"},
  };
  const std::string printed = temp.path + "/stdout.txt";
  for (const Case& c : cases) {
    const std::string what = std::string(c.what) + " (" + c.given + ")";
    for (const std::string& folder : {shared, own}) {
      WriteBytes(folder + "/fx.so", PluginSearching(c.searchPath, c.inRpath));
      ASSERT_EQ(lchown((folder + "/fx.so").c_str(), kBob, kBob), 0) << what;
    }
    HostLimits limits;
    limits.folder = temp.path;
    limits.outputFile = printed;
    limits.user = kBob;
    const HostRun run = RunHost({"info", c.given}, limits);
    ASSERT_NE(run.exitCode, kUserNotTaken) << what;
    const bool loads = c.says.rfind("host shows: ", 0) == 0;
    EXPECT_EQ(run.exitCode, loads ? 0 : 1) << what << "\n" << run.output;
    EXPECT_EQ(run.output, c.says) << what;
    // Refused, it shows nothing of the plug-in: no parameter was set up.
    EXPECT_EQ(FileBytes(printed).empty(), !loads) << what;
  }
}

// A link another user planted in a sticky, world-writable folder such as /tmp, which the system
// does not follow where it protects links, loads no code, whatever the machine's setting: the
// plug-in is refused with the system's reason. The user's own link there loads. In a plug-in
// folder (KELDA_PLUGIN_DIR) so shared, list says the planted link on standard error with that
// reason, before the plug-ins, and does not count it.
TEST(CliPluginFileTest, APluginLinkAnotherUserPlantedInAStickyFolderLoadsNoCode) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives a link to a second user, which takes root; it runs as user "
                 << geteuid();
  constexpr uid_t kSecondUser = 65534;
  const TempFolder temp;
  const std::string shared = temp.path + "/shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  fs::copy_file(Warp(), temp.path + "/w.so");
  fs::copy_file(PiplBeside(Warp()), temp.path + "/w.pipl");
  const std::string planted = shared + "/planted.so", own = shared + "/own.so";
  fs::create_symlink(temp.path + "/w.so", planted);
  fs::create_symlink(temp.path + "/w.so", own);
  ASSERT_EQ(lchown(planted.c_str(), kSecondUser, kSecondUser), 0);
  const std::string notFollowed = "kelda-host: " + planted +
                                  ": Permission denied (another user's link in a sticky, "
                                  "world-writable folder, which the system does not follow)\n";
  const HostRun refused = RunHost({"info", planted});
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_EQ(refused.output, notFollowed);
  const HostRun loaded = RunHost({"info", own});
  EXPECT_EQ(loaded.exitCode, 0) << loaded.output;
  EXPECT_NE(loaded.output.find("\"Kelda Zizo\""), std::string::npos) << loaded.output;
  HostLimits pluginFolder;
  pluginFolder.environment = {{"KELDA_PLUGIN_DIR", shared}};
  const HostRun listed = RunHost({"list"}, pluginFolder);
  EXPECT_EQ(listed.exitCode, 0) << listed.output;
  EXPECT_EQ(listed.output, notFollowed + own + "\n");
}

// info of a plug-in whose PiPL cannot be read says why on standard error and fails, though it
// still lists the parameters; a PiPL beside a link to it is not its own. The PiPL's path that a
// link's text makes is shown as text from a file is. render loads it still.
TEST(CliPluginFileTest, InfoFailsOnAPluginWhosePiplCannotBeRead) {
  const TempFolder temp;
  fs::create_directory(temp.path + "/lone");
  fs::copy_file(Warp(), temp.path + "/lone/warp.so");
  fs::create_symlink("lone/warp.so", temp.path + "/linked.so");
  fs::copy_file(PiplBeside(Warp()), temp.path + "/linked.pipl");
  fs::copy_file(Warp(), temp.path + "/lone/warp\x1b[31m.so");
  fs::create_symlink("lone/warp\x1b[31m.so", temp.path + "/tinted.so");
  const std::string stdoutFile = temp.path + "/stdout.txt";
  const std::pair<const char*, const char*> cases[] = {
      {"./lone/warp.so", "./lone/warp.pipl"},
      {"./linked.so", "./lone/warp.pipl"},
      {"./tinted.so", "./lone/warp\\x1B[31m.pipl"},
  };
  for (const auto& [name, pipl] : cases) {
    HostLimits inFolder;
    inFolder.folder = temp.path;
    inFolder.outputFile = stdoutFile;
    const HostRun run = RunHost({"info", name}, inFolder);
    const Bytes printed = FileBytes(stdoutFile);
    const std::string out(printed.begin(), printed.end());
    EXPECT_EQ(run.exitCode, 1) << name << "\n" << run.output << out;
    EXPECT_EQ(run.output, "kelda-host: " + std::string(pipl) +
                              ": the PiPL cannot be read: No such file or directory\n")
        << name;
    EXPECT_EQ(out.find("PiPL"), std::string::npos) << name << "\n" << out;
    EXPECT_NE(out.find("parameters ("), std::string::npos) << name << "\n" << out;
  }
  HostLimits inFolder;
  inFolder.folder = temp.path;
  const HostRun rendered =
      RunHost({"render", "./lone/warp.so", "--size", "8x4", "--hash"}, inFolder);
  EXPECT_EQ(rendered.exitCode, 0) << rendered.output;
}

// The host looks at a plug-in's file and checks it, then hands the loader its path, and the
// loader opens it there itself (so that the plug-in finds what lies beside it). What another
// program puts at the name before the host's look is what the host checks: a cut copy is refused
// as cut short. What it puts there after the look is what the loader meets, checked or not
// (whoever may put a file there could give the host any code anyway): a text file is refused in
// the loader's words. The preloaded fake swaps the file in just before, or just after, the
// host's first open of the name, the look.
TEST(CliPluginFileTest, WhatIsPutAtAPluginsNameAfterTheLookIsWhatTheLoaderMeets) {
  const Bytes whole = FileBytes(Warp());
  const std::string text(100, 'x');  // past the length of an ELF header
  struct Case {
    const char* what;
    Bytes swappedIn;
    bool afterTheLook;
    std::string says;  // after "kelda-host: ./w.so"
  };
  const Case cases[] = {
      {"a cut copy put there before the look", Bytes(whole.begin(), whole.begin() + 10000), false,
       kCutShort},
      {"a text file put there after the look", Bytes(text.begin(), text.end()), true,
       ": invalid ELF header\n"},
  };
  for (const Case& c : cases) {
    const TempFolder temp;
    fs::copy_file(Warp(), temp.path + "/w.so");
    fs::copy_file(PiplBeside(Warp()), temp.path + "/w.pipl");
    WriteBytes(temp.path + "/swapped", c.swappedIn);
    HostLimits limits;
    limits.folder = temp.path;
    limits.environment = {{"KELDA_FAKE_SWAP_AT_OPEN", "./w.so"},
                          {"KELDA_FAKE_SWAP_IN", temp.path + "/swapped"}};
    if (c.afterTheLook) limits.environment.emplace_back("KELDA_FAKE_SWAP_AFTER", "1");
    PreloadIntoHost(KELDA_FAKE_SWAP_AT_OPEN_LIB, &limits);
    const HostRun run = RunHost({"info", "./w.so"}, limits);
    EXPECT_FALSE(fs::exists(temp.path + "/swapped")) << c.what << ": nothing was put there";
    EXPECT_EQ(run.signal, 0) << c.what;
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: ./w.so" + c.says) << c.what;
  }
}

// Where /proc, through which the host opens the file it looked at, is not the system's, the
// plug-in file is never opened by its name instead: it is refused, and the message says why.
// /proc is hidden (umount -l), or covered by a file system whose entries lead to another file,
// in a mount namespace of the host's own (unshare -m, which takes root), the host started from
// bash there as a user's shell starts it.
TEST(CliPluginFileTest, WithoutTheSystemsProcAPluginIsRefused) {
  if (kSanitizedAllocator)
    GTEST_SKIP() << "the sanitizers' runtime, without /proc, adds its own words to the output";
  const HostRun probe = RunHostInBash("unshare -m umount -l /proc");
  if (probe.exitCode != 0)
    GTEST_SKIP() << "no mount namespace without /proc can be made: " << probe.output;
  const TempFolder temp;
  fs::copy_file(Warp(), temp.path + "/w.so");
  fs::copy_file(PiplBeside(Warp()), temp.path + "/w.pipl");
  const std::string other = temp.AddFile("other.txt", "not a library\n");
  struct Case {
    const char* what;
    const char* proc;  // the commands that leave /proc so
  };
  const Case cases[] = {
      {"/proc hidden", "umount -l /proc"},
      {"/proc covered, each descriptor's entry leading to another file",
       "mount -t tmpfs none /proc && mkdir -p /proc/self/fd && "
       "for n in $(seq 0 99); do ln -s \"$OTHER\" /proc/self/fd/$n; done"},
  };
  for (const Case& c : cases) {
    HostLimits limits;
    limits.folder = temp.path;
    limits.environment = {{"OTHER", other}, {"PROC", c.proc}};
    const HostRun run =
        RunHostInBash("unshare -m bash -c 'eval \"$PROC\" && \"$KELDA_HOST\" info ./w.so'", limits);
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: ./w.so: cannot be opened safely without the system's /proc "
                          "mounted (the host opens the file it looked at through /proc/self/fd, "
                          "never by its name again)\n")
        << c.what;
  }
}

// The loader's reason for refusing a plug-in file follows the plug-in's name as the user gave
// it, and reaches the terminal only as text: the name of a library the plug-in needs, which is
// bytes of its file, shows an escape sequence and a bell as \xNN. Where the loader names the
// plug-in file itself, the user's name for it stands. The plug-in is a copy of a library that
// needs another, whose name in the copy the test chooses.
TEST(CliPluginFileTest, TheLoadersReasonFollowsThePluginsNameAsText) {
  // The C library as the loader names the file it found for that name (this process's loader
  // finds the one the host's finds).
  link_map* libc = nullptr;
  void* loaded = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_TRUE(loaded && dlinfo(loaded, RTLD_DI_LINKMAP, &libc) == 0 && libc) << dlerror();
  struct Case {
    const char* what;
    std::string needed;  // the name of the library the copy needs
    std::string says;    // after "kelda-host: ./fx.so: "
  };
  const Case cases[] = {
      {"a library whose name holds an escape sequence and a bell", "lib\x1B[31mred\x07.so",
       "lib\\x1B[31mred\\x07.so: cannot open shared object file: No such file or directory"},
      {"a library that is not there", "libkelda_not_there.so.1",
       "libkelda_not_there.so.1: cannot open shared object file: No such file or directory"},
      {"a library without the version of the symbol it needs", "libc.so.6",
       std::string(libc->l_name) + ": version `KELDA_NEEDED_1' not found (required by ./fx.so)"},
  };
  const TempFolder temp;
  HostLimits inFolder;
  inFolder.folder = temp.path;
  for (const Case& c : cases) {
    WriteBytes(temp.path + "/fx.so", LibraryNeeding(c.needed));
    const HostRun run = RunHost({"info", "./fx.so"}, inFolder);
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "kelda-host: ./fx.so: " + c.says + "\n") << c.what;
    EXPECT_EQ(run.output.find_first_of("\x1B\x07"), std::string::npos) << c.what;
  }
}

}  // namespace
