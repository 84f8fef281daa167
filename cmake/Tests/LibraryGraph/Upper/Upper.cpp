#include "Upper.h"

#include "../Lower/Thing.h"

int Upper::Use() { return Lower::Count(); }

#ifdef DEFINED_ABOVE
// The base header's functions, defined a level up; nothing below calls them, so no reference
// of a lower library points up.
int Lower::Thing::Method() { return 2; }
int Lower::Describe() { return 3; }
#endif
