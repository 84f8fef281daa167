#include <Lumora/RHI/DeviceQuery.h>
#include <Lumora/RHI/DeviceQueryPool.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    DeviceQueryPool* DeviceQuery::GetQueryPool()
    {
        return static_cast<DeviceQueryPool*>(GetPool());
    }

    const DeviceQueryPool* DeviceQuery::GetQueryPool() const
    {
        return static_cast<const DeviceQueryPool*>(GetPool());
    }

    QueryType DeviceQuery::GetPoolType() const
    {
        return GetQueryPool()->GetDescriptor().m_type;
    }

    namespace
    {
        // With validation on or off: a query on no pool has no type to check and no native query to record into.
        bool ValidateIsOnPool(const DeviceQuery& query)
        {
            if (query.GetQueryPool() == nullptr)
            {
                VQ_Error("RHI", false, "DeviceQuery is not initialized on a query pool");
                return false;
            }
            return true;
        }
    } // namespace

    ResultCode DeviceQuery::Begin(CommandList& commandList, QueryControlFlags flags)
    {
        if (!ValidateIsOnPool(*this))
        {
            return ResultCode::InvalidOperation;
        }
        if (Validation::s_isEnabled)
        {
            if (m_currentCommandList != nullptr)
            {
                VQ_Error("RHI", false, "DeviceQuery was never ended");
                return ResultCode::Fail;
            }
            if (GetPoolType() != QueryType::Occlusion && CheckBitsAny(flags, QueryControlFlags::PreciseOcclusion))
            {
                VQ_Error("RHI", false, "Precise Occlusion is only available for occlusion type queries");
                return ResultCode::InvalidArgument;
            }
            if (GetPoolType() == QueryType::Timestamp)
            {
                VQ_Error("RHI", false, "Begin is not valid for timestamp queries");
                return ResultCode::Fail;
            }
        }
        m_currentCommandList = &commandList;
        // The hook is the back end's code and may let go of the query's last holder: kept alive to the end of the call.
        const Ptr<DeviceQuery> self = try_add_ref() ? Ptr<DeviceQuery>(this, false) : nullptr;
        const ResultCode result = BeginInternal(commandList, flags);
        if (result != ResultCode::Success)
        {
            // The back end opened nothing: the query stays idle, so that it can begin again and an End
            // does not close a query that was never opened.
            m_currentCommandList = nullptr;
        }
        return result;
    }

    ResultCode DeviceQuery::End(CommandList& commandList)
    {
        if (!ValidateIsOnPool(*this))
        {
            return ResultCode::InvalidOperation;
        }
        if (Validation::s_isEnabled)
        {
            if (GetPoolType() == QueryType::Timestamp)
            {
                VQ_Error("RHI", false, "End operation is not valid for timestamp queries");
                return ResultCode::Fail;
            }
            if (m_currentCommandList == nullptr)
            {
                VQ_Error("RHI", false, "DeviceQuery must begin before it can end");
                return ResultCode::Fail;
            }
            if (m_currentCommandList != &commandList)
            {
                VQ_Error("RHI", false, "A different command list was passed when ending the query");
                return ResultCode::InvalidArgument;
            }
        }
        // The hook is the back end's code and may let go of the query's last holder: kept alive to the end of the call.
        const Ptr<DeviceQuery> self = try_add_ref() ? Ptr<DeviceQuery>(this, false) : nullptr;
        const ResultCode result = EndInternal(commandList);
        m_currentCommandList = nullptr;
        return result;
    }

    ResultCode DeviceQuery::WriteTimestamp(CommandList& commandList)
    {
        if (!ValidateIsOnPool(*this))
        {
            return ResultCode::InvalidOperation;
        }
        if (Validation::s_isEnabled && GetPoolType() != QueryType::Timestamp)
        {
            VQ_Error("RHI", false, "Only timestamp queries support WriteTimestamp");
            return ResultCode::Fail;
        }
        return WriteTimestampInternal(commandList);
    }
} // namespace VQ::RHI
