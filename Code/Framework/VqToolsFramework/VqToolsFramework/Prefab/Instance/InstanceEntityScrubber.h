#pragma once
// Collects every entity the instance serializer creates during one load, so
// the caller can post-process them once the load is over. Owns nothing.

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <span>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::Prefab
{
    class InstanceEntityScrubber
    {
    public:
        VQ_RTTI(InstanceEntityScrubber, "{0BC12562-C240-48AD-89C6-EDF572C9B485}");

        explicit InstanceEntityScrubber(VQStd::vector<VQ::Entity*>& entities)
            : m_entities(entities)
        {
        }
        virtual ~InstanceEntityScrubber() = default;

        void AddEntitiesToScrub(std::span<VQ::Entity* const> entities) { m_entities.insert(m_entities.end(), entities.begin(), entities.end()); }

    private:
        VQStd::vector<VQ::Entity*>& m_entities;
    };
} // namespace VqToolsFramework::Prefab
