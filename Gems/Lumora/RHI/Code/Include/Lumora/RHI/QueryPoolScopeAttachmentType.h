#pragma once
// How a scope uses a query pool: shared by the scopes of a frame (which then
// run in the order they declared it) or local to the scope.

#include <cstdint>

namespace VQ::RHI
{
    enum class QueryPoolScopeAttachmentType : uint32_t
    {
        Global = 0,
        Local
    };
} // namespace VQ::RHI
