#pragma once
// The profiling budget of the hardware interface ("RHI"): every profiling
// scope of these classes, named "<Class>: <Operation>", is charged to it.

#include <VqCore/Debug/Profiler.h>

VQ_DECLARE_BUDGET(RHI);
