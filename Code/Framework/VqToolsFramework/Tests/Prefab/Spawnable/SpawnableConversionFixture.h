#pragma once
// A prefab system and an asset manager over reflection contexts that know
// the conversion pipeline and the catchment processor (through the prefab
// system's reflection), spawnables and the transform component, with component descriptors registered so entities
// can be checked for activation: what converting prefab documents into
// spawnable products needs. Profiles are written inline beside the test.

#include "../PrefabSerializationFixture.h"

#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabCatchmentProcessor.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabConversionPipeline.h>

#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Spawnable/Spawnable.h>
#include <VqFramework/Spawnable/SpawnableAssetHandler.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentDescriptor.h>

#include <memory>
#include <string>
#include <vector>

namespace VqTest
{
    //! Requires a service that no component in these tests provides.
    class NeedsMissingServiceComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(NeedsMissingServiceComponent, "{6A4C2E81-3B9D-4F07-A1C5-8D2E7F3B9A64}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<NeedsMissingServiceComponent, VQ::Component>();
            }
        }
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required)
        {
            required.push_back(VQ::Crc32("NoOneProvidesThis"));
        }
        void Activate() override {}
        void Deactivate() override {}
    };

    class SpawnableConversionFixture : public PrefabSerializationFixture
    {
    protected:
        static constexpr const char* CatchmentType = "VqToolsFramework::Prefab::PrefabConversionUtils::PrefabCatchmentProcessor";

        void SetUp() override
        {
            PrefabSerializationFixture::SetUp();
            VQ::SerializeContext& serialize = m_app.Serialize();
            VqFramework::TransformComponent::Reflect(&serialize);
            VQ::Data::AssetData::Reflect(&serialize);
            VqFramework::SpawnableMetaData::Reflect(&serialize);
            VqFramework::Spawnable::Reflect(&serialize);
            NeedsMissingServiceComponent::Reflect(&serialize);
            m_descriptors = { ReferenceComponent::CreateDescriptor(), VqFramework::TransformComponent::CreateDescriptor(),
                NeedsMissingServiceComponent::CreateDescriptor() };
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            m_spawnableHandler = std::make_unique<VqFramework::SpawnableAssetHandler>();
            VQ::Data::AssetManager::Instance().RegisterHandler(m_spawnableHandler.get(), VQ::VqTypeInfo<VqFramework::Spawnable>::Uuid());
        }
        void TearDown() override
        {
            VQ::Data::AssetManager::Instance().UnregisterHandler(m_spawnableHandler.get());
            m_spawnableHandler.reset();
            VQ::Data::AssetManager::Destroy();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
            PrefabSerializationFixture::TearDown();
        }

        //! Stores the profile under the processing-stack key of its name.
        void Profile(const char* name, const std::string& json)
        {
            const std::string text = std::string(R"({"Vantor":{"Tools":{"Prefab":{"Processing":{"Stack":{")") + name + "\":" + json + "}}}}}}";
            ASSERT_TRUE(static_cast<bool>(m_settings.Registry().MergeSettings(text, VQ::SettingsRegistryInterface::Format::JsonMergePatch)))
                << text;
        }
        //! A stack of one catchment processor with the given format member (none when empty).
        void CatchmentProfile(const char* name, const std::string& format = {})
        {
            Profile(name, std::string(R"({"Catch":{"$type":")") + CatchmentType + "\"" +
                    (format.empty() ? "" : ",\"SerializationFormat\":" + format) + "}}");
        }

        static std::unique_ptr<VQ::Entity> MakeTransformEntity(const char* name, VQ::EntityId parent)
        {
            auto entity = std::make_unique<VQ::Entity>(name);
            auto* transform = new VqFramework::TransformComponent();
            transform->SetParentRelative(parent);
            entity->AddComponent(transform);
            return entity;
        }

        //! The document of a level: Child (parent Parent), Parent, Plain (a reference
        //! component) and a nested instance N with one entity C, Child first.
        static VqToolsFramework::Prefab::PrefabDom MakeLevelDom()
        {
            using namespace VqToolsFramework::Prefab;
            Instance root;
            auto parent = MakeTransformEntity("Parent", VQ::EntityId());
            auto child = MakeTransformEntity("Child", parent->GetId());
            root.AddEntity(std::move(child), "Entity_Child");
            root.AddEntity(std::move(parent), "Entity_Parent");
            root.AddEntity(MakeEntity("Plain", VQ::EntityId(), 1), "Entity_Plain");
            auto nested = std::make_unique<Instance>(InstanceOptionalReference(root), "Instance_N");
            nested->AddEntity(MakeEntity("C", VQ::EntityId(), 3), "Entity_C");
            root.AddInstance(std::move(nested));
            PrefabDom dom;
            EXPECT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(root, dom));
            return dom;
        }

        static std::vector<std::string> Names(const VqFramework::Spawnable& spawnable)
        {
            std::vector<std::string> names;
            for (const auto& entity : spawnable.GetEntities())
            {
                names.emplace_back(entity->GetName().c_str());
            }
            return names;
        }
        static std::size_t IndexOf(const std::vector<std::string>& names, const char* name)
        {
            return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        }

        std::vector<VQ::ComponentDescriptor*> m_descriptors;
        std::unique_ptr<VqFramework::SpawnableAssetHandler> m_spawnableHandler;
    };
} // namespace VqTest
