// n shader resource groups of one pool, whose layout holds 256 bytes of
// constants, each compiled at once (CompileMode::Immediate) with data of its
// own bytes, beside copying the same bytes into one plain buffer, group after
// group. Every group's compiled data must hold the bytes the buffer got.

#include "DeviceRows.h"

#include <Lumora/RHI/ShaderResourceGroup.h>
#include <Lumora/RHI/ShaderResourceGroupPool.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace RhiBenchmarks
{
    namespace
    {
        using namespace VQ::RHI;
        // One group's share of the byte buffers and the size of its shader input, so group g owns
        // bytes g * 256 up to (g + 1) * 256; group 3 has 768 to 1023.
        constexpr std::uint32_t ConstantBytes = 256;
    } // namespace

    // Returns false when setup fails, before any row is added, or when the bytes differ, in which
    // case the timed row is already in rows.
    bool ShaderResourceGroupRows(std::size_t groupCount, int rounds, std::vector<VqBenchmark::PairedRow>& rows)
    {
        Ptr<ShaderResourceGroupLayout> layout = ShaderResourceGroupLayout::Create();
        layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Values"), 0, ConstantBytes, 0, 0));
        layout->SetBindingSlot(1);
        if (!layout->Finalize())
        {
            std::fprintf(stderr, "the group layout did not finalize\n");
            return false;
        }
        ShaderResourceGroupPoolDescriptor descriptor;
        descriptor.m_layout = layout;
        // Bit 0 alone selects device 0, the index that the copy and the final check read from.
        descriptor.m_deviceMask = 1;
        Ptr<ShaderResourceGroupPool> pool = new ShaderResourceGroupPool();
        if (pool->Init(descriptor) != ResultCode::Success)
        {
            std::fprintf(stderr, "the group pool did not start\n");
            return false;
        }

        std::vector<Ptr<ShaderResourceGroup>> groups(groupCount);
        std::vector<ShaderResourceGroupData> data;
        std::vector<std::uint8_t> bytes(groupCount * ConstantBytes);
        for (std::size_t index = 0; index < bytes.size(); ++index)
        {
            // Since 131 * 256 is a multiple of 256, the first term repeats in every group. Adding
            // the group's index sets neighbours apart: group 0 starts with 0, group 1 with (33536
            // + 1) % 256 = 1. The pattern comes round again after 256 groups.
            bytes[index] = static_cast<std::uint8_t>(index * 131 + index / ConstantBytes);
        }
        bool ready = true;
        for (std::size_t group = 0; group < groupCount; ++group)
        {
            groups[group] = new ShaderResourceGroup();
            ready &= pool->InitGroup(*groups[group]) == ResultCode::Success;
            data.emplace_back(1, layout.get());
            ready &= data.back().SetConstantRaw(data.back().FindShaderInputConstantIndex(VQ::Name("Values")), &bytes[group * ConstantBytes], ConstantBytes);
        }
        if (!ready)
        {
            std::fprintf(stderr, "the groups or their data were not made\n");
            return false;
        }

        // Sized before the timing, so the copying loop pays for no allocation.
        std::vector<std::uint8_t> buffer(bytes.size());
        rows.push_back(VqBenchmark::TimeInTurn("compile at once", double(groupCount), rounds, [] {},
            { [&]
                {
                    for (std::size_t group = 0; group < groupCount; ++group)
                    {
                        groups[group]->Compile(data[group], DeviceShaderResourceGroup::CompileMode::Immediate);
                    }
                },
                [&]
                {
                    for (std::size_t group = 0; group < groupCount; ++group)
                    {
                        // Reads from the group's data object rather than from bytes, so both timed
                        // loops start from the same source.
                        std::memcpy(&buffer[group * ConstantBytes], &data[group].GetDeviceShaderResourceGroupData(0).GetConstantData()[0], ConstantBytes);
                    }
                } }));

        // Shows that the data objects held the bytes set on them; the loop below then compares the
        // compiled data with this buffer.
        bool same = buffer == bytes;
        for (std::size_t group = 0; same && group < groupCount; ++group)
        {
            const std::span<const std::uint8_t> compiled = groups[group]->GetDeviceShaderResourceGroup(0)->GetData().GetConstantData();
            // The size is compared first, which keeps std::equal from running past the group's 256
            // bytes in buffer.
            same = compiled.size() == ConstantBytes && std::equal(compiled.begin(), compiled.end(), &buffer[group * ConstantBytes]);
        }
        if (!same)
        {
            std::fprintf(stderr, "at %zu groups the compiled constants differ from the copied bytes\n", groupCount);
        }
        // Reached after a mismatch too, and the groups shut down before the pool that initialised
        // them.
        for (Ptr<ShaderResourceGroup>& group : groups)
        {
            group->Shutdown();
        }
        pool->Shutdown();
        return same;
    }
} // namespace RhiBenchmarks
