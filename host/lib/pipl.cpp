#include "host/lib/pipl.h"

#include <cstdio>
#include <sstream>

#include "host/lib/printable.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/lib/file_kind.h"
#include "host/lib/name_rules.h"
#endif

namespace host {
namespace {

uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Four-character codes are little-endian integers: the file's bytes run backwards.
std::string FourCharCode(const uint8_t* p) {
  return {char(p[3]), char(p[2]), char(p[1]), char(p[0])};
}

// The values of the properties the host reads, each by its own reader.
enum class PiplValue { kFourCharCode, kPascalString, kCString, kVersion, kNumber32, kNumber16 };

struct PiplRead {
  const char* key;
  PiplValue value;
};
constexpr PiplRead kPiplReads[] = {
    {"kind", PiplValue::kFourCharCode},  // the kind of plug-in
    {"name", PiplValue::kPascalString},  // the name the editor shows
    {"catg", PiplValue::kPascalString},  // its category
    {"eMNA", PiplValue::kPascalString},  // the match name
    {"8664", PiplValue::kCString},       // the entry point of the x64 code
    {"ePVR", PiplValue::kVersion},       // the PiPL's version
    {"eSVR", PiplValue::kVersion},       // the effect API's version
    {"eVER", PiplValue::kNumber32},      // the plug-in's version word
    {"eINF", PiplValue::kNumber16},      // effect info flags
    {"eGLO", PiplValue::kNumber32},      // out flags
    {"eGL2", PiplValue::kNumber32},      // out flags 2
    {"aeFL", PiplValue::kNumber32},      // reserved info flags
};

const PiplRead* ReadOf(const std::string& key) {
  for (const PiplRead& r : kPiplReads)
    if (key == r.key) return &r;
  return nullptr;
}

const char* ValueName(PiplValue value) {
  switch (value) {
    case PiplValue::kFourCharCode: return "four-character code";
    case PiplValue::kPascalString: return "length-prefixed string";
    case PiplValue::kCString: return "NUL-terminated string";
    case PiplValue::kVersion: return "version";
    case PiplValue::kNumber32: return "32-bit number";
    case PiplValue::kNumber16: return "16-bit number";
  }
  return "";
}

// The bytes the reader of `value` takes from `data`: for a string, as far as its length byte or
// its NUL says, and one more than the data where those are missing.
size_t BytesTaken(PiplValue value, const std::vector<uint8_t>& data) {
  switch (value) {
    case PiplValue::kFourCharCode:
    case PiplValue::kVersion:
    case PiplValue::kNumber32:
      return 4;
    case PiplValue::kNumber16:
      return 2;
    case PiplValue::kPascalString:
      return data.empty() ? 1 : 1 + size_t(data[0]);
    case PiplValue::kCString:
      for (size_t i = 0; i < data.size(); ++i)
        if (data[i] == 0) return i + 1;
      return data.size() + 1;
  }
  return 0;
}

// The length-prefixed string `p` holds, or "".
std::string PascalStringOf(const PiplProperty& p) {
  if (p.data.empty() || p.data[0] + 1u > p.data.size()) return "";
  return std::string(p.data.begin() + 1, p.data.begin() + 1 + p.data[0]);
}

// "8BIM/kind", as it may be shown.
std::string VendorAndKey(const PiplProperty& p) {
  return PrintableBytes(p.vendor) + "/" + PrintableBytes(p.key);
}

std::string PropertyName(const PiplProperty& p) { return "property " + VendorAndKey(p); }

// false, with the reason, where a property the host reads is too short for its reader.
bool CheckLengths(const Pipl& pipl, std::string* error) {
  for (const PiplProperty& p : pipl.properties) {
    const PiplRead* read = ReadOf(p.key);
    if (!read) continue;
    const size_t taken = BytesTaken(read->value, p.data);
    if (p.data.size() >= taken) continue;
    *error = PropertyName(p) + " holds " + std::to_string(p.data.size()) + " bytes, and its " +
             ValueName(read->value) + " takes " + std::to_string(taken);
    return false;
  }
  return true;
}

// How `info` shows a property's value: by its reader, or, for a property the host does not
// read, as a number where it holds 4 or 2 bytes. false where nothing is shown: no reader fits, or
// the value is too short for its reader (a PiPL that decoded never holds one).
bool ShownAs(const PiplProperty& p, PiplValue* value) {
  if (const PiplRead* read = ReadOf(p.key)) {
    *value = read->value;
    return p.data.size() >= BytesTaken(read->value, p.data);
  }
  *value = p.data.size() == 4 ? PiplValue::kNumber32 : PiplValue::kNumber16;
  return p.data.size() == 4 || p.data.size() == 2;
}

}  // namespace

const PiplProperty* Pipl::Find(const std::string& key) const {
  for (const PiplProperty& p : properties)
    if (p.key == key) return &p;
  return nullptr;
}

std::string Pipl::PascalString(const std::string& key) const {
  const PiplProperty* p = Find(key);
  return p ? PascalStringOf(*p) : "";
}

uint32_t Pipl::U32(const std::string& key) const {
  const PiplProperty* p = Find(key);
  return p && p->data.size() >= 4 ? ReadU32(p->data.data()) : 0;
}

bool DecodePipl(const std::vector<uint8_t>& bytes, Pipl* pipl, std::string* error) {
  *pipl = Pipl{};
  if (bytes.size() < 10) {
    *error = "PiPL header cut short";
    return false;
  }
  pipl->version = ReadU16(&bytes[0]);
  pipl->reserved = ReadU32(&bytes[2]);
  uint32_t count = ReadU32(&bytes[6]);
  size_t at = 10;
  for (uint32_t i = 0; i < count; ++i) {
    if (bytes.size() - at < 16) {
      *error = "property " + std::to_string(i) + " cut short";
      return false;
    }
    PiplProperty p;
    p.vendor = FourCharCode(&bytes[at]);
    p.key = FourCharCode(&bytes[at + 4]);
    p.id = ReadU32(&bytes[at + 8]);
    p.length = ReadU32(&bytes[at + 12]);
    at += 16;
    size_t padded = (size_t(p.length) + 3) & ~size_t(3);
    if (bytes.size() - at < padded) {
      *error = "data of " + PropertyName(p) + " cut short";
      return false;
    }
    p.data.assign(bytes.begin() + at, bytes.begin() + at + p.length);
    at += padded;
    pipl->properties.push_back(std::move(p));
  }
  if (at != bytes.size()) {
    *error = "bytes after the last property";
    return false;
  }
  return CheckLengths(*pipl, error);
}

#if !defined(_WIN32)
namespace {

// The bytes of the PiPL file at `path`; false with the reason. Its name is followed as a
// plug-in's is (FollowLinks): not through another user's link in a sticky, world-writable folder.
bool ReadPiplBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason) {
  std::string file;
  if (!FollowLinks(path, &file, reason)) return false;
  struct stat st;
  const int fd = OpenToRead(file, &st, reason);
  if (fd < 0) {
    if (reason->empty()) *reason = std::strerror(errno);
    return false;
  }
  if (uint64_t(st.st_size) > kMaxPiplBytes)
    *reason = "it holds " + std::to_string(st.st_size) + " bytes, where a PiPL holds at most " +
              std::to_string(kMaxPiplBytes);
  bool read = reason->empty();
  // A file that shrinks meanwhile is read as far as it goes, and decodes as cut short.
  if (read) {
    bytes->resize(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *reason = std::strerror(errno);
        read = false;
      }
      if (n <= 0) break;
      got += size_t(n);
    }
    bytes->resize(got);
  }
  close(fd);
  return read;
}

}  // namespace

bool ReadPiplFile(const std::string& path, Pipl* pipl, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (ReadPiplBytes(path, &bytes, &reason) && DecodePipl(bytes, pipl, &reason)) return true;
  *error = "the PiPL cannot be read: " + reason;
  return false;
}
#endif

std::string DescribePipl(const Pipl& pipl) {
  std::ostringstream out;
  char hex[16];
  for (const PiplProperty& p : pipl.properties) {
    out << "  " << VendorAndKey(p) << "  ";
    PiplValue value;
    const uint8_t* data = p.data.data();
    if (ShownAs(p, &value)) {
      switch (value) {
        case PiplValue::kFourCharCode:
          out << PrintableBytes(FourCharCode(data));
          break;
        case PiplValue::kPascalString:
          out << '"' << PrintableBytes(PascalStringOf(p)) << '"';
          break;
        case PiplValue::kCString:
          out << '"' << PrintableBytes(reinterpret_cast<const char*>(data)) << '"';
          break;
        case PiplValue::kVersion:
          out << ReadU16(data) << "." << ReadU16(data + 2);
          break;
        case PiplValue::kNumber32:
          std::snprintf(hex, sizeof hex, "0x%X", ReadU32(data));
          out << hex;
          break;
        case PiplValue::kNumber16:
          out << ReadU16(data);
          break;
      }
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace host
