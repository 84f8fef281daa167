#pragma once
// The profiling budget of the renderer pipeline ("RPI"): the runtime's
// profiling scopes are charged to it.

#include <VqCore/Debug/Profiler.h>

VQ_DECLARE_BUDGET(RPI);
