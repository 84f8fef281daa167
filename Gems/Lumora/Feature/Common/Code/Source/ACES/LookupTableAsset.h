#pragma once
// A colour lookup table as a product carries it inside a generic asset: the
// grid coordinates along each axis (its length is the grid size N) and three
// values per grid point (red, green, blue on a scale of 0 to 4095), the
// triple of grid point (x, y, z) at (x × N + y) × N + z.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/ReflectContext.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::Render
{
    struct LookupTableAsset final
    {
        VQ_RTTI(LookupTableAsset, "{9A5E4D2B-7C61-4F0E-8B3A-2D1C5E6F7A80}")
        VQ_CLASS_ALLOCATOR(LookupTableAsset, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        VQStd::string m_name;
        VQStd::vector<uint64_t> m_intervals;
        VQStd::vector<uint64_t> m_values;
    };
} // namespace VQ::Render
