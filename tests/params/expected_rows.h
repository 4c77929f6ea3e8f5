// The parameter lists as the host stores them in projects, written out row by row for the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/ae_effect.h"

struct ExpectedRow {
  int32_t index;
  PF_ParamType type;
  const char* name;   // for a button: the text on it (its name is empty)
  int32_t flags;
  int32_t uiFlags;
  double dflt;        // slider value; checkbox 0/1; popup 1-based; angle in 16.16; point x in 16.16
  double min;         // slider valid = slider range; point y in 16.16
  double max;
  int precision;
  int display;        // PF_ValueDisplayFlag_PERCENT or 0
  const char* items;  // popup items
};

// Indices 1 to 4 of every OpenGL transition.
std::vector<ExpectedRow> TimingRows();
// "Input" and the update button at the end of a list.
std::vector<ExpectedRow> TailRows(int32_t inputIndex, bool buttonVisible);

std::vector<ExpectedRow> WarpRows();
std::vector<ExpectedRow> SliceRows();
std::vector<ExpectedRow> GrungeRows();
std::vector<ExpectedRow> PagePeelRows();
