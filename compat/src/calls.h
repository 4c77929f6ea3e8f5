// The entry step that every call of the subset takes first, so that each call can be counted and
// made to fail through compat_control.h. A new call is added to the table in calls.cpp.
#pragma once

#include <windows.h>

// Counts a call of `function`. When an injected fault is due, sets the thread's last error to the
// fault's error and returns it: the call then fails without doing anything. 0: run normally.
DWORD EnterCall(const char* function);
