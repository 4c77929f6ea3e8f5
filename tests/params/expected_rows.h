// The parameter lists of Zizo, Vazud, Zodovi and Voda Vede as the host stores them in projects,
// written out row by row for the tests.
#pragma once

#include <vector>

#include "tests/support/param_rows.h"

using testing_support::ExpectedRow;

std::vector<ExpectedRow> WarpRows();
std::vector<ExpectedRow> SliceRows();
std::vector<ExpectedRow> GrungeRows();
std::vector<ExpectedRow> PagePeelRows();
