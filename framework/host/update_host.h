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

// "name" or "name:port" into *host and *port (kDefaultUpdatePort when none is given); false for
// an empty name or a port that is not a number from 1 to 65535, with which no request is made.
inline bool ParseUpdateHost(const std::string& text, std::string* host, uint16_t* port) {
  const size_t colon = text.find(':');
  *host = text.substr(0, colon);
  *port = kDefaultUpdatePort;
  if (colon == std::string::npos) return !host->empty();
  const std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long value = std::strtol(digits.c_str(), nullptr, 10);
  *port = uint16_t(value);
  return !host->empty() && value >= 1 && value <= 65535;
}
