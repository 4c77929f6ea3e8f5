// For the fakes that stand in for open() and open64(): the mode argument, there only with O_CREAT
// (or O_TMPFILE), as open's own contract has it.
#pragma once

#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

// Declares `mode`, the variadic argument after `last` where `flags` ask for one, else 0.
#define MODE_OF(flags, last)               \
  mode_t mode = 0;                         \
  if ((flags) & (O_CREAT | O_TMPFILE)) {   \
    va_list arguments;                     \
    va_start(arguments, last);             \
    mode = (mode_t)va_arg(arguments, int); \
    va_end(arguments);                     \
  }
