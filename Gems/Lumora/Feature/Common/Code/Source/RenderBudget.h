#pragma once
// The profiling budget of the renderer's feature pieces ("VqRender").

#include <VqCore/Debug/Profiler.h>

VQ_DECLARE_BUDGET(VqRender);
