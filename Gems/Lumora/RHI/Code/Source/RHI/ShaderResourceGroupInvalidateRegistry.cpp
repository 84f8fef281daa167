#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/ShaderResourceGroupInvalidateRegistry.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    ShaderResourceGroupInvalidateRegistry::~ShaderResourceGroupInvalidateRegistry()
    {
        // The bus must not call a destroyed handler; a pool reports a registry left watching at shutdown.
        BusDisconnect();
    }

    void ShaderResourceGroupInvalidateRegistry::SetCompileGroupFunction(CompileGroupFunction compileGroupFunction)
    {
        m_compileGroupFunction = std::move(compileGroupFunction);
    }

    namespace
    {
        //! The resource event bus delivers invalidations with its context mutex held and the handler reads the map
        //! then; the map changes under the same mutex, so a delivery never walks it while another thread rehashes it.
        std::unique_lock<ResourceEventInterface::MutexType> LockDelivery()
        {
            return std::unique_lock<ResourceEventInterface::MutexType>(ResourceEventBus::GetOrCreateContext(false).m_mutex);
        }
    } // namespace

    uint32_t ShaderResourceGroupInvalidateRegistry::OnAttach(const DeviceResource* resource, DeviceShaderResourceGroup* group)
    {
        const auto delivery = LockDelivery();
        uint32_t& count = m_resourceToRegistryMap[resource][group];
        if (count == 0 && !BusIsConnectedId(resource))
        {
            BusConnect(resource);
        }
        return ++count;
    }

    void ShaderResourceGroupInvalidateRegistry::OnDetach(const DeviceResource* resource, DeviceShaderResourceGroup* group)
    {
        const auto delivery = LockDelivery();
        const auto entry = m_resourceToRegistryMap.find(resource);
        if (entry == m_resourceToRegistryMap.end())
        {
            VQ_Assert(false, "No SRG registry found.");
            return;
        }
        const auto pair = entry->second.find(group);
        if (pair == entry->second.end())
        {
            VQ_Assert(false, "No SRG found.");
            return;
        }
        if (--pair->second > 0)
        {
            return;
        }
        if (entry->second.size() == 1)
        {
            BusDisconnect(resource);
            m_resourceToRegistryMap.erase(entry);
        }
        else
        {
            entry->second.erase(pair);
        }
    }

    ResultCode ShaderResourceGroupInvalidateRegistry::OnResourceInvalidate()
    {
        VQ_PROFILE_SCOPE(RHI, "ShaderResourceGroupInvalidateRegistry: OnResourceInvalidate");
        VQ_Assert(m_compileGroupFunction, "No compile function set");
        const DeviceResource* const* address = ResourceEventBus::GetCurrentBusId();
        // Looked up without inserting: an empty entry left behind would keep the registry from ever being empty.
        const auto entry = address != nullptr ? m_resourceToRegistryMap.find(*address) : m_resourceToRegistryMap.end();
        if (entry == m_resourceToRegistryMap.end() || entry->second.empty())
        {
            VQ_Assert(false, "Registry should not be empty.");
            return ResultCode::Success;
        }
        if (m_compileGroupFunction)
        {
            // A compile function that compiles at once rebinds the group's views, which attaches and detaches here:
            // the map it would change under the walk is left alone and walked from a copy. A group the function
            // detached before its turn no longer uses the resource and is passed by; one attached meanwhile
            // already holds the new view.
            const DeviceResource* const resource = *address;
            VQStd::vector<DeviceShaderResourceGroup*> groups;
            groups.reserve(entry->second.size());
            for (const auto& [group, count] : entry->second)
            {
                groups.push_back(group);
            }
            for (DeviceShaderResourceGroup* group : groups)
            {
                const auto current = m_resourceToRegistryMap.find(resource);
                if (current == m_resourceToRegistryMap.end())
                {
                    break;
                }
                // Called through a copy: the function may replace or clear itself from inside its call.
                if (const CompileGroupFunction compile = m_compileGroupFunction; compile && current->second.find(group) != current->second.end())
                {
                    compile(*group);
                }
            }
        }
        return ResultCode::Success;
    }
} // namespace VQ::RHI
