#include <Lumora/RHI/Query.h>
#include <Lumora/RHI/QueryPool.h>

namespace VQ::RHI
{
    QueryPool* Query::GetQueryPool()
    {
        return static_cast<QueryPool*>(GetPool());
    }

    const QueryPool* Query::GetQueryPool() const
    {
        return static_cast<const QueryPool*>(GetPool());
    }
} // namespace VQ::RHI
