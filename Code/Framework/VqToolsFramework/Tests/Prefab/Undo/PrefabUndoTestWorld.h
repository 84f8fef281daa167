#pragma once
// The world the prefab undo records work in, for tests: a real prefab system
// with one template and a live instance of it, and a stand-in for the
// instance-to-template bridge and the instance DOM generator whose entity
// documents are {"Id":..,"Name":..} of the live entity. Patches are real
// JSON patches; the bridge counts its template patches and can refuse them.

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceDomGeneratorInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>
#include <VqToolsFramework/Prefab/Template/Template.h>
#include <VqToolsFramework/Undo/UndoSystem.h>

#include "../PrefabTestDom.h"

#include <Common/NameDictionaryScope.h>
#include "../PrefabTestSettings.h"
#include <Common/RecordingTrace.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VqTest
{
    class FakeInstanceToTemplate
        : public VqToolsFramework::Prefab::InstanceToTemplateInterface
        , public VqToolsFramework::Prefab::InstanceDomGeneratorInterface
    {
    public:
        using PrefabDom = VqToolsFramework::Prefab::PrefabDom;
        using PrefabDomValue = VqToolsFramework::Prefab::PrefabDomValue;

        FakeInstanceToTemplate()
        {
            VQ::Interface<InstanceToTemplateInterface>::Register(this);
            VQ::Interface<InstanceDomGeneratorInterface>::Register(this);
        }
        ~FakeInstanceToTemplate() override
        {
            VQ::Interface<InstanceDomGeneratorInterface>::Unregister(this);
            VQ::Interface<InstanceToTemplateInterface>::Unregister(this);
        }

        static void WriteEntityDom(PrefabDom& dom, const VQ::Entity& entity)
        {
            dom.SetObject();
            const std::string id = "[" + std::to_string(VQ::u64(entity.GetId())) + "]";
            dom.AddMember("Id", PrefabDomValue(id.c_str(), dom.GetAllocator()), dom.GetAllocator());
            dom.AddMember("Name", PrefabDomValue(entity.GetName().c_str(), dom.GetAllocator()), dom.GetAllocator());
            VQ::EntityId parent;
            VQ::TransformBus::EventResult(parent, entity.GetId(), &VQ::TransformInterface::GetParentId);
            if (parent.IsValid())
            {
                const std::string parentId = "[" + std::to_string(VQ::u64(parent)) + "]";
                dom.AddMember("Parent", PrefabDomValue(parentId.c_str(), dom.GetAllocator()), dom.GetAllocator());
            }
        }

        bool GenerateEntityDomBySerializing(PrefabDom& entityDom, const VQ::Entity& entity) override
        {
            WriteEntityDom(entityDom, entity);
            return true;
        }
        //! The container, the entities and the nested instances, with "LinkId" for a nested one.
        bool GenerateInstanceDomBySerializing(PrefabDom& instanceDom, const VqToolsFramework::Prefab::Instance& instance) override
        {
            if (m_instanceDom)
            {
                return m_instanceDom(instanceDom, instance);
            }
            instanceDom.SetObject();
            WriteInstance(instanceDom, instance, instanceDom.GetAllocator());
            return true;
        }
        static void WriteInstance(PrefabDomValue& out, const VqToolsFramework::Prefab::Instance& instance, rapidjson::MemoryPoolAllocator<>& allocator)
        {
            out.SetObject();
            if (auto container = instance.GetContainerEntity())
            {
                PrefabDom entityDom;
                WriteEntityDom(entityDom, container->get());
                out.AddMember("ContainerEntity", PrefabDomValue(entityDom, allocator), allocator);
            }
            PrefabDomValue entities(rapidjson::kObjectType);
            for (const auto& [alias, entity] : instance.GetEntities())
            {
                PrefabDom entityDom;
                WriteEntityDom(entityDom, *entity);
                entities.AddMember(PrefabDomValue(alias.c_str(), allocator), PrefabDomValue(entityDom, allocator), allocator);
            }
            out.AddMember("Entities", std::move(entities), allocator);
            PrefabDomValue nested(rapidjson::kObjectType);
            for (const auto& [alias, child] : instance.GetNestedInstancesMap())
            {
                PrefabDomValue childDom;
                WriteInstance(childDom, *child, allocator);
                childDom.AddMember("LinkId", static_cast<uint64_t>(child->GetLinkId()), allocator);
                nested.AddMember(PrefabDomValue(alias.c_str(), allocator), std::move(childDom), allocator);
            }
            out.AddMember("Instances", std::move(nested), allocator);
        }
        bool GeneratePatch(PrefabDom& patch, const PrefabDomValue& initialState, const PrefabDomValue& endState) override
        {
            VQ::JsonCreatePatchSettings settings;
            return VQ::JsonSerialization::CreatePatch(patch, patch.GetAllocator(), initialState, endState, VQ::JsonMergeApproach::JsonPatch, settings)
                       .GetProcessing() != VQ::JsonSerializationResult::Processing::Halted;
        }
        bool GeneratePatchForLink(PrefabDom& patch, const PrefabDom& initialState, const PrefabDom& endState, VqToolsFramework::Prefab::LinkId) override
        {
            return GeneratePatch(patch, initialState, endState);
        }
        bool PatchEntityInTemplate(PrefabDom&, VQ::EntityId) override { return false; }
        VQ::Dom::Path GenerateEntityPathFromFocusedPrefab(VQ::EntityId) override { return {}; }
        void ApplyPatchesToInstance(const VQ::EntityId&, PrefabDom&, const VqToolsFramework::Prefab::Instance&) override {}
        VqToolsFramework::Prefab::InstanceOptionalReference GetTopMostInstanceInHierarchy(VQ::EntityId) override { return std::nullopt; }
        VQStd::string GenerateEntityAliasPath(VQ::EntityId entityId) override
        {
            auto* mapper = VQ::Interface<VqToolsFramework::Prefab::InstanceEntityMapperInterface>::Get();
            auto owner = mapper ? mapper->FindOwningInstance(entityId) : std::nullopt;
            if (!owner)
            {
                return {};
            }
            if (owner->get().GetContainerEntityId() == entityId)
            {
                return "/ContainerEntity";
            }
            auto alias = owner->get().GetEntityAlias(entityId);
            return alias ? VQStd::string("/Entities/") + alias->get() : VQStd::string();
        }
        void PrependPathToPatchPaths(PrefabDom& patches, const VQStd::string& pathToPrepend) override
        {
            if (!patches.IsArray())
            {
                return; // as the real service, which changes nothing but an array
            }
            for (PrefabDomValue& entry : patches.GetArray())
            {
                const std::string path = pathToPrepend.c_str() + std::string(entry["path"].GetString());
                entry["path"].SetString(path.c_str(), static_cast<rapidjson::SizeType>(path.size()), m_patchAllocator);
            }
        }
        void PrependEntityAliasPathToPatchPaths(PrefabDom& patches, VQ::EntityId entityId, const VQStd::string& prefix) override
        {
            PrependPathToPatchPaths(patches, prefix + GenerateEntityAliasPath(entityId));
        }
        bool PatchTemplate(PrefabDomValue& patch, VqToolsFramework::Prefab::TemplateId templateId,
            VqToolsFramework::Prefab::InstanceOptionalConstReference instanceToExclude) override
        {
            ++m_patchCount;
            m_lastExcluded = instanceToExclude ? &instanceToExclude->get() : nullptr;
            if (m_refuse)
            {
                return false;
            }
            auto* system = VQ::Interface<VqToolsFramework::Prefab::PrefabSystemComponentInterface>::Get();
            PrefabDom& templateDom = system->FindTemplateDom(templateId);
            VqToolsFramework::Prefab::PrefabDomUtils::ApplyPatches(templateDom, templateDom.GetAllocator(), patch);
            return true;
        }
        void GetInstanceDomFromTemplate(PrefabDom&, const VqToolsFramework::Prefab::Instance&) const override {}
        void GetEntityDomFromTemplate(PrefabDom& entityDom, const VQ::Entity& entity) const override
        {
            ++m_generatedFromTemplate;
            if (m_fromTemplate)
            {
                m_fromTemplate(entityDom, entity);
                return;
            }
            if (m_containerDom)
            {
                WriteEntityDom(entityDom, entity);
                entityDom["Name"].SetString(m_containerDom, entityDom.GetAllocator());
            }
        }

        int m_patchCount = 0;
        const VqToolsFramework::Prefab::Instance* m_lastExcluded = nullptr;
        bool m_refuse = false;
        //! The container's name in the template; null leaves its document null.
        const char* m_containerDom = "root";
        mutable int m_generatedFromTemplate = 0;
        //! When set, answers instead of the container stand-in.
        std::function<void(PrefabDom&, const VQ::Entity&)> m_fromTemplate;
        //! When set, writes instance documents instead of the stand-in format.
        std::function<bool(PrefabDom&, const VqToolsFramework::Prefab::Instance&)> m_instanceDom;
        //! Prepended paths are written with a pool of the bridge's own, like a
        //! bridge that re-roots patches it did not make.
        rapidjson::MemoryPoolAllocator<> m_patchAllocator;
    };

    //! A template "Prefabs/car.prefab" holding entities A (name "a") and B
    //! ("b") under a container "root", and its live instance holding the same.
    class PrefabUndoTestWorld : public ::testing::Test
    {
    protected:
        using Instance = VqToolsFramework::Prefab::Instance;

        void SetUp() override
        {
            m_system.Activate();
            m_templateId = m_system.AddTemplate(VQ::IO::Path("Prefabs/car.prefab"), ParsePrefabDom(R"({"Source":"Prefabs/car.prefab",
                "ContainerEntity":{"Id":"[100]","Name":"root"},
                "Entities":{"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}}})"));
            m_instance = std::make_unique<Instance>(std::make_unique<VQ::Entity>(VQ::EntityId(100), "root"));
            m_instance->SetTemplateId(m_templateId);
            m_instance->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(101), "a"), "A");
            m_instance->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(102), "b"), "B");
        }
        void TearDown() override
        {
            m_instance.reset();
            m_system.Deactivate();
        }

        std::string TemplateJson() { return WriteJson(m_system.FindTemplateDom(m_templateId)); }
        std::string EntitiesJson() { return WriteJson(m_system.FindTemplateDom(m_templateId)["Entities"]); }
        VQ::Entity& Live(const char* alias) { return m_instance->GetEntity(alias)->get(); }
        void EnableCache()
        {
            m_instance->EnableDomCaching(true);
            m_instance->SetCachedInstanceDom(m_system.FindTemplateDom(m_templateId));
        }
        std::string CachedEntitiesJson() { return WriteJson(m_instance->GetCachedInstanceDom()->get()["Entities"]); }

        //! A record of type T with the given name, captured by `capture`: tables of records of several types.
        template<class T, class Capture>
        static std::unique_ptr<VqToolsFramework::UndoSystem::URSequencePoint> Captured(const char* name, const Capture& capture)
        {
            auto node = std::make_unique<T>(name);
            capture(*node);
            return node;
        }
        //! Each record, captured from bad input, reports it and leaves what `read` shows as it was through redo and undo.
        void ExpectReportedAndHarmless(
            const std::vector<std::pair<const char*, std::function<std::unique_ptr<VqToolsFramework::UndoSystem::URSequencePoint>()>>>& cases,
            const std::function<std::string()>& read)
        {
            const std::string before = read();
            for (const auto& [name, capture] : cases)
            {
                m_trace.Clear();
                const auto node = capture();
                EXPECT_FALSE(m_trace.Asserts().empty() && m_trace.Errors().empty() && m_trace.Warnings().empty()) << name << ": not reported";
                node->Redo();
                EXPECT_EQ(read(), before) << name << " redone";
                node->Undo();
                EXPECT_EQ(read(), before) << name << " undone";
            }
        }

        NameDictionaryScope m_names;
        RecordingTrace m_trace;
        ScopedSettingsRegistry m_settings{ "/project" };
        VqToolsFramework::Prefab::PrefabSystemComponent m_system;
        FakeInstanceToTemplate m_bridge;
        VqToolsFramework::Prefab::TemplateId m_templateId = VqToolsFramework::Prefab::InvalidTemplateId;
        std::unique_ptr<Instance> m_instance;
    };

    //! The world's car prefab (the focused instance) with a wheel prefab nested
    //! under "W": the wheel holds entities E1 ("hub") and E2 ("rim"), and its
    //! live instance the same.
    class NestedPrefabUndoTestWorld : public PrefabUndoTestWorld
    {
    protected:
        void SetUp() override
        {
            PrefabUndoTestWorld::SetUp();
            m_wheelId = m_system.AddTemplate(VQ::IO::Path("Prefabs/wheel.prefab"), ParsePrefabDom(R"({"Source":"Prefabs/wheel.prefab",
                "ContainerEntity":{"Id":"[200]","Name":"wheel"},
                "Entities":{"E1":{"Id":"[201]","Name":"hub"},"E2":{"Id":"[202]","Name":"rim"}}})"));
        }

        //! Links the wheel under "W" and makes its live instance below the focused one. Call it through
        //! ASSERT_NO_FATAL_FAILURE: when the link is refused there is no wheel, and Wheel() would read through null.
        void NestWheel(const char* linkPatches = "[]")
        {
            const VqToolsFramework::Prefab::PrefabDom patches = ParsePrefabDom(linkPatches);
            m_linkId = m_system.CreateLink(m_templateId, m_wheelId, "W", patches);
            ASSERT_NE(m_linkId, VqToolsFramework::Prefab::InvalidLinkId);
            auto wheel = std::make_unique<Instance>(std::make_unique<VQ::Entity>(VQ::EntityId(200), "wheel"), std::nullopt, "W",
                VqToolsFramework::Prefab::EntityIdInstanceRelationship::Exclusive);
            wheel->SetTemplateId(m_wheelId);
            wheel->SetLinkId(m_linkId);
            wheel->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(201), "hub"), "E1");
            wheel->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(202), "rim"), "E2");
            m_wheel = &m_instance->AddInstance(std::move(wheel));
        }

        std::string LinkPatches()
        {
            VqToolsFramework::Prefab::PrefabDom patches;
            m_system.FindLink(m_linkId)->get().GetLinkPatches(patches, patches.GetAllocator());
            return WriteJson(patches);
        }
        std::string NestedEntitiesJson() { return WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]["Entities"]); }
        VQ::Entity& Wheel(const char* alias) { return m_wheel->GetEntity(alias)->get(); }
        //! The wheel's cached document starts as the wheel's template; call after NestWheel.
        void EnableWheelCache()
        {
            m_wheel->EnableDomCaching(true);
            m_wheel->SetCachedInstanceDom(m_system.FindTemplateDom(m_wheelId));
        }
        std::string WheelCacheJson() { return WriteJson(m_wheel->GetCachedInstanceDom()->get()); }
        //! A second live car of the same prefab: a focus that is not above the wheel, whose climb ends at the first car.
        std::unique_ptr<Instance> AnotherCar()
        {
            auto car = std::make_unique<Instance>(std::make_unique<VQ::Entity>(VQ::EntityId(300), "root"));
            car->SetTemplateId(m_templateId);
            return car;
        }

        VqToolsFramework::Prefab::TemplateId m_wheelId = VqToolsFramework::Prefab::InvalidTemplateId;
        VqToolsFramework::Prefab::LinkId m_linkId = VqToolsFramework::Prefab::InvalidLinkId;
        Instance* m_wheel = nullptr;
    };
} // namespace VqTest
