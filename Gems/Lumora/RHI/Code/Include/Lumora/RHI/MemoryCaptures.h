#pragma once
// The JSON capture of a memory snapshot's pools, version 1.0.0: an object with
// "Pools" (one object per pool that holds memory, with the numbers of the
// heap level it uses, host first, and its buffers and images) followed by
// "MemoryDataVersionMajor", "...Minor" and "...Revision". GPU memory dumps
// are such documents in files "GpuMemoryLog_<local time>.<epoch seconds>.json"
// under the logs folder's "MemoryCaptures".

#include <Lumora/RHI/MemoryStatistics.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <rapidjson/document.h>

//! Whether a back end dumps the pools to a capture file when an allocation fails.
VQ_CVAR_EXTERNED(bool, r_EnableAutoGpuMemDump);

namespace VQ::RHI
{
    //! Replaces the document with the capture of the pools. Names go in by reference:
    //! the pools must stay alive and unchanged while the document is used.
    void WritePoolsToJson(const VQStd::vector<MemoryStatistics::Pool>& pools, rapidjson::Document& doc);

    //! Reads a capture into pools, with heaps becoming "Host Heap" and "Device Heap" holding the
    //! pools' resident sums. On failure the error is reported and returned; the heaps and the
    //! pools read before it stay.
    VQ::Outcome<void, VQStd::string> LoadPoolsFromJson(VQStd::vector<MemoryStatistics::Pool>& pools,
        VQStd::vector<MemoryStatistics::Heap>& heaps, rapidjson::Document& doc, const VQStd::string& fileName);

    //! Writes the registered system's current statistics to a new capture file; failures are reported.
    void DumpPoolInfoToJson();
} // namespace VQ::RHI
