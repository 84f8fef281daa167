#pragma once
// The process's instance-entity mapper while it exists; every operation holds
// the mapper's own lock, so any thread may call it.

#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>

#include <VqCore/std/containers.h>

#include <mutex>

namespace VqToolsFramework::Prefab
{
    class InstanceEntityMapper : public InstanceEntityMapperInterface
    {
    public:
        VQ_RTTI(InstanceEntityMapper, "{6B11401C-A852-45E5-9016-A90BE285C932}", InstanceEntityMapperInterface);

        InstanceEntityMapper();
        virtual ~InstanceEntityMapper();
        InstanceEntityMapper(const InstanceEntityMapper&) = delete;
        InstanceEntityMapper& operator=(const InstanceEntityMapper&) = delete;

        InstanceOptionalReference FindOwningInstance(const VQ::EntityId& entityId) const override;
        bool RegisterEntityToInstance(const VQ::EntityId& entityId, Instance& instance) override;
        bool UnregisterEntity(const VQ::EntityId& entityId) override;

    private:
        VQStd::unordered_map<VQ::EntityId, Instance*> m_entityToInstanceMap;
        mutable std::mutex m_mutex;
    };
} // namespace VqToolsFramework::Prefab
