/*
 * Maps a template id to the set of raw instance pointers living under it, guarded by one mutex. A
 * template's entry has to exist before instances can join it, and dropping the entry forgets its
 * pointers without destroying the instances. Taking an instance out also pulls it from the update
 * executor's queue. Asserts are raised after the lock is released, with the outcome carried out in
 * local flags.
 */
#include <VqToolsFramework/Prefab/Instance/TemplateInstanceMapper.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    TemplateInstanceMapper::TemplateInstanceMapper()
    {
        auto registered = VQ::Interface<TemplateInstanceMapperInterface>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.GetError().c_str());
    }

    TemplateInstanceMapper::~TemplateInstanceMapper()
    {
        auto unregistered = VQ::Interface<TemplateInstanceMapperInterface>::Unregister(this);
        VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.GetError().c_str());
    }

    bool TemplateInstanceMapper::RegisterTemplate(TemplateId templateId)
    {
        bool added = false;
        {
            std::lock_guard lock(m_mutex);
            added = m_templateToInstancesMap.emplace(templateId, VQStd::unordered_set<Instance*>{}).second;
        }
        // Reported with the lock released: an assert handler may ask this mapper in turn.
        VQ_Assert(added, "Prefab - TemplateInstanceMapper::RegisterTemplate - Template with id '%llu' is already registered.",
            IdForPrint(templateId));
        return added;
    }

    // Erasing the entry destroys its set, so a reference handed out earlier by
    // FindInstancesOwnedByTemplate dangles from here on.
    bool TemplateInstanceMapper::UnregisterTemplate(TemplateId templateId)
    {
        bool removed = false;
        {
            std::lock_guard lock(m_mutex);
            removed = m_templateToInstancesMap.erase(templateId) != 0;
        }
        VQ_Assert(removed, "Prefab - TemplateInstanceMapper::UnregisterTemplate - Template with id '%llu' is not registered.",
            IdForPrint(templateId));
        return removed;
    }

    TemplateInstanceMapperInterface::InstanceSetConstReference TemplateInstanceMapper::FindInstancesOwnedByTemplate(TemplateId templateId) const
    {
        std::lock_guard lock(m_mutex);
        auto found = m_templateToInstancesMap.find(templateId);
        if (found == m_templateToInstancesMap.end())
        {
            // Nothing here means an unregistered template; a registered one without instances
            // yields an empty set instead.
            return std::nullopt;
        }
        return found->second;
    }

    bool TemplateInstanceMapper::RegisterInstanceToTemplate(Instance& instance)
    {
        std::lock_guard lock(m_mutex);
        const TemplateId templateId = instance.GetTemplateId();
        if (templateId == InvalidTemplateId)
        {
            return false;
        }
        auto found = m_templateToInstancesMap.find(templateId);
        // Uses find rather than operator[], which would silently create an entry for an
        // unregistered template. The emplace into the set gives false for an instance already
        // listed.
        return found != m_templateToInstancesMap.end() && found->second.emplace(&instance).second;
    }

    bool TemplateInstanceMapper::UnregisterInstance(Instance& instance)
    {
        bool hasExecutor = false;
        bool removed = false;
        {
            std::lock_guard lock(m_mutex);
            // A queued update must never reach an instance that is going away.
            if (auto* executor = VQ::Interface<InstanceUpdateExecutorInterface>::Get())
            {
                hasExecutor = true;
                executor->RemoveTemplateInstanceFromQueue(&instance);
            }
            // The set is found through the instance's current template id, so the instance must
            // still carry the id it was registered under; after a change of id its pointer would
            // stay behind in the old set.
            auto found = m_templateToInstancesMap.find(instance.GetTemplateId());
            removed = found != m_templateToInstancesMap.end() && found->second.erase(&instance) != 0;
        }
        VQ_Assert(hasExecutor, "InstanceUpdateExecutor doesn't exist");
        return removed;
    }
} // namespace VqToolsFramework::Prefab
