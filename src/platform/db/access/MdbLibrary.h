#pragma once

// libmdb's header includes glib's inside its extern "C" block, where glib's C++ parts (type
// traits) cannot stand: glib is included first, so that the inner include finds it done.
#include <glib.h>
#include <mdbtools.h>
