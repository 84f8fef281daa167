/*
 * Defines Count in every build, but Thing::Method and Describe only without DEFINED_ABOVE, since
 * Upper.cpp defines them otherwise.
 */
#include "Thing.h"

namespace Lower {
int Count() { return 1; }
#ifndef DEFINED_ABOVE
int Thing::Method() { return 2; }
int Describe() { return 3; }
#endif
} // namespace Lower
