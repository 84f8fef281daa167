#pragma once
// The part of a resource pool that carries out its pending uploads when a
// scope resolves them during the frame. Owned by its pool; listed in the
// device's pool database while the pool is initialised. The operations the
// scopes call join with the scopes.

namespace VQ::RHI
{
    class ResourcePoolResolver
    {
    public:
        virtual ~ResourcePoolResolver() = default;
    };
} // namespace VQ::RHI
