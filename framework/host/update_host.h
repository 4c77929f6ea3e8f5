// The update host setting, "name" or "name:port", as the update check reads it; the bundled host
// reads it the same way to tell a user when the check cannot use it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

// The port of an update host given without one.
constexpr uint16_t kDefaultUpdatePort = 80;

// A setting's value: the environment variable `name` where it is set and not empty (an empty
// one is what an unset shell variable gives), else the build's default.
inline std::string UpdateSetting(const char* name, const char* buildDefault) {
  const char* value = std::getenv(name);
  return value && value[0] ? value : buildDefault;
}

// Why a setting names no update host the check can use, in the words the bundled host tells a
// user: its port, or its name.
inline constexpr char kUpdateHostUnreadable[] =
    "set a host name, or name:port with a port from 1 to 65535";
inline constexpr char kUpdateHostNoName[] =
    "a host name holds only letters, digits, hyphens, underscores and dots (at most 63 between two "
    "dots, 253 in all)";

// Whether a resolver could take `name` for a host's: labels of 1 to 63 letters, digits, hyphens
// and underscores (no host's name in DNS has one, but resolvers take them), between dots, 253
// bytes in all, and a last dot for a name given whole. An IPv4 address is such a name too.
inline bool IsUpdateHostName(std::string name) {
  constexpr size_t kMostLabelBytes = 63, kMostNameBytes = 253;
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  if (name.empty() || name.size() > kMostNameBytes) return false;
  size_t labelBytes = 0;
  for (const char c : name) {
    if (c == '.') {
      if (labelBytes == 0) return false;
      labelBytes = 0;
      continue;
    }
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed || ++labelBytes > kMostLabelBytes) return false;
  }
  return labelBytes > 0;
}

// "name" or "name:port" into *host and *port (kDefaultUpdatePort when none is given). false for a
// setting to which no request is made, with why in *why where it is given: an empty name or a
// port that is not a number from 1 to 65535 (kUpdateHostUnreadable), or a name that no resolver
// takes for a host's (kUpdateHostNoName): a request would reach no one.
inline bool ParseUpdateHost(const std::string& text, std::string* host, uint16_t* port,
                            const char** why = nullptr) {
  const char* unused;
  if (!why) why = &unused;
  *why = kUpdateHostUnreadable;
  const size_t colon = text.find(':');
  *host = text.substr(0, colon);
  *port = kDefaultUpdatePort;
  if (host->empty()) return false;
  if (colon != std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    if (value < 1 || value > 65535) return false;
    *port = uint16_t(value);
  }
  *why = kUpdateHostNoName;
  if (!IsUpdateHostName(*host)) return false;
  *why = nullptr;
  return true;
}
