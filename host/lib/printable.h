// Text taken from a file, as the host may show it on a terminal.
#pragma once

#include <string>

namespace host {

// `bytes` as they may be shown on a terminal: printable ASCII as it is (a backslash doubled),
// every other byte as "\xNN", so that no byte of a damaged file reaches the terminal as it is.
std::string PrintableBytes(const std::string& bytes);

}  // namespace host
