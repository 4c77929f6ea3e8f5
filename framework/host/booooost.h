// The framework reaches Boost under its own top-level name, so that the plug-in's threads and
// locks read the same on every build.
#pragma once

#include <boost/bind/bind.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

namespace booooost = boost;
