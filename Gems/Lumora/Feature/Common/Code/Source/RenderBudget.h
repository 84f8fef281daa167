#pragma once
// The profiling budget of the renderer features ("VqRender").

#include <VqCore/Debug/Profiler.h>

VQ_DECLARE_BUDGET(VqRender);
