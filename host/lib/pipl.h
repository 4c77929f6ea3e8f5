// Reading a plug-in's PiPL resource, as the host does before it loads the code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct PiplProperty {
  std::string vendor;  // four characters, e.g. "8BIM"
  std::string key;     // four characters, e.g. "eGLO"
  uint32_t id = 0;
  uint32_t length = 0;  // the length field as stored
  std::vector<uint8_t> data;
};

struct Pipl {
  uint16_t version = 0;
  uint32_t reserved = 0;
  std::vector<PiplProperty> properties;

  const PiplProperty* Find(const std::string& key) const;
  // A length-prefixed string property ("name", "catg", "eMNA"), or "".
  std::string PascalString(const std::string& key) const;
  uint32_t U32(const std::string& key) const;
};

// The most bytes of a PiPL file read: a PiPL holds a few hundred.
constexpr uint64_t kMaxPiplBytes = 64 * 1024;

// Decodes the bytes; false with the reason when they are cut short or malformed, or a property
// the host reads holds fewer bytes than its value takes.
bool DecodePipl(const std::vector<uint8_t>& bytes, Pipl* pipl, std::string* error);
// Reads and decodes the PiPL file at `path`; false with "the PiPL cannot be read: <why>"
// for one that cannot be opened, is no regular file (a folder, a FIFO, a socket or a device,
// itself or where a link leads: none is opened), is reached through a link not followed (as for
// a plug-in: FollowLinks), is larger than kMaxPiplBytes or does not decode. Linux build only.
bool ReadPiplFile(const std::string& path, Pipl* pipl, std::string* error);

// One line per property, as `info` prints it.
std::string DescribePipl(const Pipl& pipl);

}  // namespace host
