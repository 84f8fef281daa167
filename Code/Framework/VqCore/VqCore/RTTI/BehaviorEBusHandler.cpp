#include <VqCore/RTTI/BehaviorEBusHandler.h>

#include <VqCore/Debug/Report.h>

#include <cstring>

namespace VQ
{
    bool BehaviorEBusHandler::BusForwarderEvent::HasResult() const
    {
        return !m_parameters.empty() && !m_parameters.front().m_typeId.IsNull() && m_parameters.front().m_typeId != VqTypeInfo<void>::Uuid();
    }

    bool BehaviorEBusHandler::InstallGenericHook(const char* name, GenericHookType hook, void* userData)
    {
        return name && InstallGenericHook(GetFunctionIndex(name), hook, userData);
    }

    void BehaviorEBusHandler::WarnInvalidId()
    {
        VQ_Warning("BehaviorContext", false, "Invalid Id argument. Please make sure the type of Id is correct.");
    }

    void BehaviorEBusHandler::WarnConnectedWithoutId()
    {
        VQ_Warning("BehaviorContext", false,
            "Function IsConnectedId is called on an EBus handler that was initially connected without Id. Please use IsConnected instead.");
    }

    int BehaviorEBusHandler::FindEventIndex(const char* name) const
    {
        for (std::size_t i = 0; name && i < m_events.size(); ++i)
        {
            if (m_events[i].m_name && std::strcmp(m_events[i].m_name, name) == 0)
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    bool BehaviorEBusHandler::InstallGenericHook(int index, GenericHookType hook, void* userData)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_events.size())
        {
            return false;
        }
        BusForwarderEvent& event = m_events[static_cast<std::size_t>(index)];
        event.m_function = reinterpret_cast<void*>(hook);
        event.m_userData = userData;
        event.m_isFunctionGeneric = true;
        return true;
    }

    void BehaviorEBusHandler::Forward(int index, BehaviorArgument* result, BehaviorArgument* arguments, int count) const
    {
        const BusForwarderEvent& event = m_events[static_cast<std::size_t>(index)];
        if (!event.m_function || !event.m_isFunctionGeneric)
        {
            return;
        }
        reinterpret_cast<GenericHookType>(event.m_function)(event.m_userData, event.m_name, index, result, count, arguments);
    }
} // namespace VQ
