#pragma once
// The process's template-instance mapper while it exists; every operation
// holds the mapper's own lock. Templates are registered by the prefab system
// as they are added, and instances only under registered templates.

#include <VqToolsFramework/Prefab/Instance/TemplateInstanceMapperInterface.h>

#include <mutex>

namespace VqToolsFramework::Prefab
{
    class TemplateInstanceMapper : public TemplateInstanceMapperInterface
    {
    public:
        VQ_RTTI(TemplateInstanceMapper, "{28EA46C7-F107-4D41-A008-960BED6371FB}", TemplateInstanceMapperInterface);

        TemplateInstanceMapper();
        ~TemplateInstanceMapper() override;
        TemplateInstanceMapper(const TemplateInstanceMapper&) = delete;
        TemplateInstanceMapper& operator=(const TemplateInstanceMapper&) = delete;

        //! Asserts and returns false for an id registered already.
        bool RegisterTemplate(TemplateId templateId);
        //! Asserts and returns false for an id that is not registered.
        bool UnregisterTemplate(TemplateId templateId);

        InstanceSetConstReference FindInstancesOwnedByTemplate(TemplateId templateId) const override;
        bool RegisterInstanceToTemplate(Instance& instance) override;
        bool UnregisterInstance(Instance& instance) override;

    private:
        VQStd::unordered_map<TemplateId, VQStd::unordered_set<Instance*>> m_templateToInstancesMap;
        mutable std::mutex m_mutex;
    };
} // namespace VqToolsFramework::Prefab
