#pragma once
// A GPU query on every device of its pool: one DeviceQuery per device. Begin,
// End and WriteTimestamp are called on the device query of a device index.

#include <Lumora/RHI/DeviceQuery.h>
#include <Lumora/RHI/Resource.h>

namespace VQ::RHI
{
    class QueryPool;

    class Query : public Resource
    {
        friend class QueryPool;

    public:
        VQ_RTTI(Query, "{F72033E8-7A91-40BF-80E2-7262223362DB}", Resource);

        Query() = default;

        QueryPool* GetQueryPool();
        const QueryPool* GetQueryPool() const;

        Ptr<DeviceQuery> GetDeviceQuery(int deviceIndex) const { return GetDeviceObject<DeviceQuery>(deviceIndex); }

        void Shutdown() override { Resource::Shutdown(); }
    };
} // namespace VQ::RHI
