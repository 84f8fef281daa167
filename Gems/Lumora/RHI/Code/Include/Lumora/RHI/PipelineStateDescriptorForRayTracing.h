#pragma once
// The ray-tracing kind of pipeline-state descriptor lives with the others.

#include <Lumora/RHI/PipelineStateDescriptor.h>
