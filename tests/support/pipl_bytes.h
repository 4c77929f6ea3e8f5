// The PiPL resource of a plug-in as the host reads it before it loads the code, byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Every property in the file's order, with its vendor, key, id, length field, padding and value;
// only the names, the category and the global out flags differ between plug-ins.
std::vector<uint8_t> ExpectedPiplBytes(const std::string& matchName,
                                       const std::string& displayName,
                                       const std::string& category, uint32_t globalOutFlags,
                                       uint32_t globalOutFlags2);

}  // namespace testing_support
