#include <VqCore/RTTI/ReflectContext.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <utility>

namespace VQ
{
    bool ReflectContext::IsTypeReflected(Uuid) const
    {
        return false;
    }

    bool ReflectContext::IsOnDemandTypeReflected(Uuid typeId)
    {
        return m_onDemandReflection.find(typeId) != m_onDemandReflection.end();
    }

    void ReflectContext::ExecuteQueuedOnDemandReflections()
    {
        // Reflections queue further types; those land in the emptied queue.
        OnDemandQueue toProcess = std::move(m_toProcessOnDemandReflection);
        m_toProcessOnDemandReflection.clear();
        m_runningOnDemandQueues.push_back(&toProcess);
        for (auto& [typeId, reflectFunction] : toProcess)
        {
            // Cleared when its turn comes, or before it by the deleter of a type whose last owner went meanwhile:
            // that type has nobody left to unreflect it.
            const StaticReflectionFunctionPtr function = std::exchange(reflectFunction, nullptr);
            if (!function || m_onDemandReflection.find(typeId) == m_onDemandReflection.end())
            {
                continue;
            }
            m_currentlyProcessingTypeIds.push_back(typeId);
            function(this);
            m_currentlyProcessingTypeIds.pop_back();
        }
        m_runningOnDemandQueues.erase(std::find(m_runningOnDemandQueues.begin(), m_runningOnDemandQueues.end(), &toProcess));
    }

    OnDemandReflectionOwner::OnDemandReflectionOwner(ReflectContext& context)
        : m_reflectContext(context)
    {
    }

    OnDemandReflectionOwner::~OnDemandReflectionOwner()
    {
        // Released in order of addition, as the holders were shared.
        for (auto& holder : m_reflectFunctions)
        {
            holder.reset();
        }
        m_reflectFunctions.clear();
    }

    void OnDemandReflectionOwner::AddReflectFunction(Uuid typeId, StaticReflectionFunctionPtr reflectFunction)
    {
        ReflectContext& context = m_reflectContext;
        const auto& processing = context.m_currentlyProcessingTypeIds;
        if (std::find(processing.begin(), processing.end(), typeId) != processing.end())
        {
            // The type reflects itself right now: a share would unreflect it from inside.
            return;
        }

        auto found = context.m_onDemandReflection.find(typeId);
        if (found != context.m_onDemandReflection.end())
        {
            if (auto holder = found->second.lock())
            {
                m_reflectFunctions.push_back(std::move(holder));
            }
            else
            {
                VQ_Assert(false, "OnDemandReflection for typed %s is missing, despite being present in the reflect context",
                    typeId.ToFixedString().c_str());
            }
            return;
        }

        ReflectContext* contextPtr = &context;
        auto deleter = [contextPtr, typeId](StaticReflectionFunctionPtr function)
        {
            // Still queued: the reflection never ran, so it is only taken off the queue; run later it would
            // reflect the type for no owner.
            auto& queue = contextPtr->m_toProcessOnDemandReflection;
            const auto pending = std::remove_if(queue.begin(), queue.end(), [&typeId](const auto& entry) { return entry.first == typeId; });
            bool stillQueued = pending != queue.end();
            queue.erase(pending, queue.end());
            for (ReflectContext::OnDemandQueue* running : contextPtr->m_runningOnDemandQueues)
            {
                for (auto& entry : *running)
                {
                    if (entry.first == typeId && entry.second != nullptr)
                    {
                        entry.second = nullptr;
                        stillQueued = true;
                    }
                }
            }
            if (stillQueued)
            {
                contextPtr->m_onDemandReflection.erase(typeId);
                return;
            }
            const bool wasRemoving = contextPtr->IsRemovingReflection();
            contextPtr->EnableRemoveReflection();
            function(contextPtr);
            if (!wasRemoving)
            {
                contextPtr->DisableRemoveReflection();
            }
            contextPtr->m_onDemandReflection.erase(typeId);
        };
        VQStd::shared_ptr<ReflectionFunctionRef> holder(reflectFunction, deleter, VQStd::allocator_adapter<ReflectionFunctionRef*>());
        context.m_onDemandReflection.emplace(typeId, holder);
        context.m_toProcessOnDemandReflection.emplace_back(typeId, reflectFunction);
        m_reflectFunctions.push_back(std::move(holder));
    }
} // namespace VQ
