#pragma once
// The profiling budget that the hardware interface charges its waits and
// per-frame work to.

#include <VqCore/Debug/Budget.h>

VQ_DECLARE_BUDGET(RHI);
