#pragma once
// Spawnables made from a few lines of template entities, each of which may
// point at another through a link component whose id the spawnable entities
// manager must remap to the copy of its target.

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <memory>
#include <string>
#include <vector>

namespace VqSpawnTest
{
    //! Points at another entity; the id is remapped when the entity is spawned.
    class LinkComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(LinkComponent, "{3A7E51C0-4B1D-4F0A-9E2C-5D8B6A1F0C11}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<LinkComponent, VQ::Component>()->Field("target", &LinkComponent::m_target)->Field("tag", &LinkComponent::m_tag);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        VQ::EntityId m_target;
        int m_tag = 0;
    };

    //! One template entity: its name, its own id and the id its link points at (0: no link component).
    struct Template
    {
        std::string m_name;
        VQ::u64 m_id;
        VQ::u64 m_link = 0;
    };

    //! A spawnable of the templates, in the given status, with an id of its own.
    inline VQ::Data::Asset<VqFramework::Spawnable> MakeSpawnable(
        const std::vector<Template>& templates, VQ::Data::AssetStatus status = VQ::Data::AssetStatus::Ready)
    {
        auto* spawnable = new VqFramework::Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), status);
        for (const Template& entry : templates)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(entry.m_id), entry.m_name);
            if (entry.m_link != 0)
            {
                auto* link = new LinkComponent();
                link->m_target = VQ::EntityId(entry.m_link);
                entity->AddComponent(link);
            }
            spawnable->GetEntities().push_back(std::move(entity));
        }
        return VQ::Data::Asset<VqFramework::Spawnable>(spawnable, VQ::Data::AssetLoadBehavior::Default);
    }
} // namespace VqSpawnTest
