#include <VqCore/RTTI/ReflectContext.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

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
        auto toProcess = std::move(m_toProcessOnDemandReflection);
        m_toProcessOnDemandReflection.clear();
        for (const auto& [typeId, reflectFunction] : toProcess)
        {
            // A type whose last owner went while the queue ran has nobody left to unreflect it.
            if (m_onDemandReflection.find(typeId) == m_onDemandReflection.end())
            {
                continue;
            }
            m_currentlyProcessingTypeIds.push_back(typeId);
            reflectFunction(this);
            m_currentlyProcessingTypeIds.pop_back();
        }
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
            if (pending != queue.end())
            {
                queue.erase(pending, queue.end());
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
