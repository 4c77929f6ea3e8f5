// The host's suite broker: the SPBasicSuite that plug-ins acquire suites from, and the table of
// suites the bundled host offers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/ae_effect.h"

namespace host {

// The basic suite handed to plug-ins in PF_InData::pica_basicP.
SPBasicSuite* BasicSuite();

// Offers `suite` under `name` and `version`. Called once per suite by InstallSuites.
void RegisterSuite(const char* name, int32_t version, const void* suite);

// Acquisitions of `name` (any version) not yet released; a plug-in that releases what it
// acquires leaves 0 after every command.
int OutstandingSuites(const std::string& name);
// Sum over all suites.
int OutstandingSuites();

// "+name" for every acquisition and "-name" for every release, in order, since the last clear;
// of a long run (every frame acquires suites) only the latest kSuiteLogLimit entries.
constexpr size_t kSuiteLogLimit = 4096;
std::vector<std::string> SuiteLog();
void ClearSuiteLog();

}  // namespace host
