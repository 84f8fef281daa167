#pragma once
// Prints a description of a compiled frame graph to the trace ("FrameGraph"
// window) and, at the detailed level, writes three Graphviz files of it into
// the working directory's Logs folder (which it does not create): the graph
// with its attachments, the queue-centric graph and the execution order. The
// detailed level rewrites the files every frame: a debugging aid.

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameSchedulerDescriptor.h>

namespace VQ::RHI
{
    class FrameGraphLogger
    {
    public:
        //! Nothing at None; the summary at Summary (and unknown levels); details and files at Detailed.
        static void Log(const FrameGraph& frameGraph, FrameSchedulerLogVerbosity verbosity);
        static void DumpGraphVis(const FrameGraph& frameGraph);
    };
} // namespace VQ::RHI
