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

// Decodes the bytes; false with a message when they are cut short or malformed.
bool DecodePipl(const std::vector<uint8_t>& bytes, Pipl* pipl, std::string* error);
bool ReadPiplFile(const std::string& path, Pipl* pipl, std::string* error);

// One line per property, as `info` prints it.
std::string DescribePipl(const Pipl& pipl);

}  // namespace host
