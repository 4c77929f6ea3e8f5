#include "host/lib/pipl.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace host {
namespace {

uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Four-character codes are little-endian integers: the file's bytes run backwards.
std::string FourCharCode(const uint8_t* p) {
  return {char(p[3]), char(p[2]), char(p[1]), char(p[0])};
}

}  // namespace

const PiplProperty* Pipl::Find(const std::string& key) const {
  for (const PiplProperty& p : properties)
    if (p.key == key) return &p;
  return nullptr;
}

std::string Pipl::PascalString(const std::string& key) const {
  const PiplProperty* p = Find(key);
  if (!p || p->data.empty() || p->data[0] + 1u > p->data.size()) return "";
  return std::string(p->data.begin() + 1, p->data.begin() + 1 + p->data[0]);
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
  pipl->version = uint16_t(bytes[0] | bytes[1] << 8);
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
      *error = "data of property " + p.key + " cut short";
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
  return true;
}

bool ReadPiplFile(const std::string& path, Pipl* pipl, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  return DecodePipl(bytes, pipl, error);
}

std::string DescribePipl(const Pipl& pipl) {
  std::ostringstream out;
  char hex[16];
  for (const PiplProperty& p : pipl.properties) {
    out << "  " << p.vendor << "/" << p.key << "  ";
    if (p.key == "name" || p.key == "catg" || p.key == "eMNA") {
      out << '"' << pipl.PascalString(p.key) << '"';
    } else if (p.key == "8664") {
      out << '"' << std::string(p.data.begin(), p.data.end()).c_str() << '"';
    } else if (p.key == "kind") {
      out << FourCharCode(p.data.data());
    } else if ((p.key == "ePVR" || p.key == "eSVR") && p.data.size() == 4) {
      out << (p.data[0] | p.data[1] << 8) << "." << (p.data[2] | p.data[3] << 8);
    } else if (p.data.size() == 4) {
      std::snprintf(hex, sizeof hex, "0x%X", ReadU32(p.data.data()));
      out << hex;
    } else if (p.data.size() == 2) {
      out << (p.data[0] | p.data[1] << 8);
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace host
