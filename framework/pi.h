// The one value of pi the framework and every effect use, in double precision; code that works
// in single precision rounds it where it uses it.
#pragma once

constexpr double Pi = 3.141592653589793;
