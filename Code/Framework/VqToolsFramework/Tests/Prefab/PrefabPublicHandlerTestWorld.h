/*
 * Supplies a test world in which the real public prefab handler runs against small fakes for
 * loading, saving, the entity hierarchy and the set-up of new entities. The fakes answer through
 * the same interfaces and buses that the handler asks, and detach themselves when destroyed.
 * Entities are found by id through one shared map in the application, m_app.m_entities, whose
 * pointers own nothing and have to be filled in by whatever creates an entity. Tests script the
 * outcome through plain members, such as the save result or the children of an id, and then read
 * back what was recorded.
 */
#pragma once
// The editor world of the prefab focus tests with the system component's
// public prefab handler registered in it, a prefab loader that records what it saves, and the
// editor's entity hierarchy as the tests set it.

#include "PrefabFocusTestWorld.h"

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqFramework/Components/TransformComponent.h>

namespace VqTest
{
    // Acts as the registered loader for as long as the object lives. Loads always give an invalid
    // template id, and paths come back unchanged.
    class FakeLoader : public VqToolsFramework::Prefab::PrefabLoaderInterface
    {
    public:
        // Nothing here reads prefab text or the save preference.
        void ReloadTemplateFromFile(VQ::IO::PathView) override {}
        VqToolsFramework::Prefab::TemplateId LoadTemplateFromString(VQStd::string_view, VQ::IO::PathView) override
        {
            return VqToolsFramework::Prefab::InvalidTemplateId;
        }
        bool SaveTemplateToString(VqToolsFramework::Prefab::TemplateId, VQStd::string&) override { return false; }
        VQ::IO::Path GetFullPath(VQ::IO::PathView path) override { return VQ::IO::Path(path); }
        VqToolsFramework::Prefab::SaveAllPrefabsPreference GetSaveAllPrefabsPreference() const override
        {
            return VqToolsFramework::Prefab::SaveAllPrefabsPreference::AskEveryTime;
        }
        // The value is dropped, so the getter goes on answering AskEveryTime.
        void SetSaveAllPrefabsPreference(VqToolsFramework::Prefab::SaveAllPrefabsPreference) override {}

        FakeLoader() { VQ::Interface<VqToolsFramework::Prefab::PrefabLoaderInterface>::Register(this); }
        ~FakeLoader() override { VQ::Interface<VqToolsFramework::Prefab::PrefabLoaderInterface>::Unregister(this); }
        VQ::IO::Path GenerateRelativePath(VQ::IO::PathView path) override { return VQ::IO::Path(path); }
        VqToolsFramework::Prefab::TemplateId LoadTemplateFromFile(VQ::IO::PathView) override { return VqToolsFramework::Prefab::InvalidTemplateId; }
        bool SaveTemplate(VqToolsFramework::Prefab::TemplateId templateId) override
        {
            // Recorded before the result is known, so a save that is told to fail is listed too.
            m_saved.push_back(templateId);
            return m_succeeds;
        }
        // Follows the same success flag as SaveTemplate but leaves no entry in m_saved.
        bool SaveTemplateToFile(VqToolsFramework::Prefab::TemplateId, VQ::IO::PathView) override { return m_succeeds; }
        std::vector<VqToolsFramework::Prefab::TemplateId> m_saved;
        // Set to false to make SaveTemplate and SaveTemplateToFile report failure.
        bool m_succeeds = true;
    };

    //! The entity hierarchy of the editor's entity model, by entity id.
    class EntityChildren : public VqToolsFramework::EditorEntityInfoRequestBus::MultiHandler
    {
    public:
        ~EntityChildren() override { BusDisconnect(); }
        // Replaces the parent's whole list and starts answering at that parent's id. This object
        // gives no answer for an id that was never set, which differs from answering with an empty
        // list.
        void Set(VQ::u64 parent, VqToolsFramework::EntityIdList children)
        {
            m_children[VQ::EntityId(parent)] = std::move(children);
            BusConnect(VQ::EntityId(parent));
        }
        // Works only when called through the bus: the current bus id tells which parent is being
        // asked about, and there is none in a direct call.
        VqToolsFramework::EntityIdList GetChildren() override { return m_children[*VqToolsFramework::EditorEntityInfoRequestBus::GetCurrentBusId()]; }
        std::map<VQ::EntityId, VqToolsFramework::EntityIdList> m_children;
    };

    //! Gives every new editor entity a transform, as the editor's own set-up does.
    class EditorEntityContext : public VqToolsFramework::EditorEntityContextRequestBus::Handler
    {
    public:
        // Keeps a reference to the application, which must outlive this object.
        explicit EditorEntityContext(EntityLookupApplication& app)
            : m_app(app)
        {
            BusConnect();
        }
        ~EditorEntityContext() override { BusDisconnect(); }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return m_contextId; }
        // Adds up entities over all calls, so two calls with lists of 2 and 3 leave 5.
        void HandleEntitiesAdded(const VqFramework::EntityList& entities) override { m_added += static_cast<int>(entities.size()); }
        void FinalizeEditorEntity(VQ::Entity* entity) override
        {
            // The transform must be created before the entity is activated, since components
            // cannot be added to an active entity.
            entity->CreateComponent<VqFramework::TransformComponent>();
            entity->Init();
            entity->Activate();
            // Makes the entity findable by id. The map does not own it.
            m_app.m_entities[entity->GetId()] = entity;
        }
        EntityLookupApplication& m_app;
        VqFramework::EntityContextId m_contextId = VQ::Uuid::CreateString("{0D1E2F3A-4B5C-6D7E-8F90-A1B2C3D4E5F6}");
        int m_added = 0;
    };

    class PrefabPublicHandlerTestWorld : public PrefabEditorTestWorld
    {
    protected:
        void SetUp() override
        {
            // The base set-up has to run first, because the handler fetched next is registered by
            // it.
            PrefabEditorTestWorld::SetUp();
            m_handler = &PublicHandler();
        }

        // Creates an entity that the instance owns, named after its alias. The returned pointer is
        // valid only while the instance keeps the entity, which is neither initialized nor
        // activated here.
        VQ::Entity* Add(Instance& instance, VQ::u64 id, const char* alias)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), alias);
            VQ::Entity* raw = entity.get();
            m_app.m_entities[raw->GetId()] = raw;
            instance.AddEntity(std::move(entity), alias);
            return raw;
        }
        // Throws if no entity was registered under the id, so a wrong id ends the test instead of
        // giving null.
        VQ::Entity* Entity(VQ::u64 id) { return m_app.m_entities.at(VQ::EntityId(id)); }

        //! Registers "Lamp.prefab"; instantiating it makes a live instance whose container has a transform (the
        //! caller keeps the transform component's descriptor) and an id counted up from 500.
        VqToolsFramework::Prefab::TemplateId ServeLamps()
        {
            using namespace VqToolsFramework::Prefab;
            const TemplateId lamp = m_system.AddTemplate(VQ::IO::Path("Lamp.prefab"),
                ParsePrefabDom(R"({"Source":"Prefabs/Lamp.prefab","ContainerEntity":{"Id":"[0]","Name":"Lamp"},"Entities":{}})"));
            // Ignores the requested path, so whatever prefab is asked for comes out as a lamp. The
            // lambda captures this fixture and may run only while it lives.
            m_services.m_instantiate = [this, lamp](VQ::IO::PathView, InstanceOptionalReference target) -> InstanceOptionalReference
            {
                auto container = std::make_unique<VQ::Entity>(VQ::EntityId(m_nextId++), "Lamp");
                container->CreateComponent<VqFramework::TransformComponent>();
                container->Init();
                container->Activate();
                // Has to happen before the container is moved into the instance, which leaves the
                // local pointer empty.
                m_app.m_entities[container->GetId()] = container.get();
                // A generated alias lets several lamps sit under one parent without clashing.
                auto instance = std::make_unique<Instance>(std::move(container), std::nullopt, Instance::GenerateInstanceAlias(),
                    EntityIdInstanceRelationship::Exclusive);
                instance->SetTemplateId(lamp);
                instance->SetTemplateSourcePath(VQ::IO::Path("Prefabs/Lamp.prefab"));
                // The target must hold an instance, as it is used unchecked. It takes ownership of
                // the lamp, and the caller gets a reference to it.
                return target->get().AddInstance(std::move(instance));
            };
            return lamp;
        }

        FakeLoader m_loader;
        // The first lamp's container gets id 500 and the next 501, so ids passed to Add should
        // stay clear of that range.
        VQ::u64 m_nextId = 500;
        //! The system component's, registered on its activation.
        VqToolsFramework::Prefab::PrefabPublicHandler* m_handler = nullptr;
    };
} // namespace VqTest
