#pragma once
// The editor world of the prefab focus tests with the system component's
// public prefab handler registered in it, a prefab loader that records what it saves, and the
// editor's entity hierarchy as the tests set it.

#include "PrefabFocusTestWorld.h"

#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

namespace VqTest
{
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
        void SetSaveAllPrefabsPreference(VqToolsFramework::Prefab::SaveAllPrefabsPreference) override {}

        FakeLoader() { VQ::Interface<VqToolsFramework::Prefab::PrefabLoaderInterface>::Register(this); }
        ~FakeLoader() override { VQ::Interface<VqToolsFramework::Prefab::PrefabLoaderInterface>::Unregister(this); }
        VQ::IO::Path GenerateRelativePath(VQ::IO::PathView path) override { return VQ::IO::Path(path); }
        VqToolsFramework::Prefab::TemplateId LoadTemplateFromFile(VQ::IO::PathView) override { return VqToolsFramework::Prefab::InvalidTemplateId; }
        bool SaveTemplate(VqToolsFramework::Prefab::TemplateId templateId) override
        {
            m_saved.push_back(templateId);
            return m_succeeds;
        }
        bool SaveTemplateToFile(VqToolsFramework::Prefab::TemplateId, VQ::IO::PathView) override { return m_succeeds; }
        std::vector<VqToolsFramework::Prefab::TemplateId> m_saved;
        bool m_succeeds = true;
    };

    //! The entity hierarchy of the editor's entity model, by entity id.
    class EntityChildren : public VqToolsFramework::EditorEntityInfoRequestBus::MultiHandler
    {
    public:
        ~EntityChildren() override { BusDisconnect(); }
        void Set(VQ::u64 parent, VqToolsFramework::EntityIdList children)
        {
            m_children[VQ::EntityId(parent)] = std::move(children);
            BusConnect(VQ::EntityId(parent));
        }
        VqToolsFramework::EntityIdList GetChildren() override { return m_children[*VqToolsFramework::EditorEntityInfoRequestBus::GetCurrentBusId()]; }
        std::map<VQ::EntityId, VqToolsFramework::EntityIdList> m_children;
    };

    class PrefabPublicHandlerTestWorld : public PrefabEditorTestWorld
    {
    protected:
        void SetUp() override
        {
            PrefabEditorTestWorld::SetUp();
            m_handler = &PublicHandler();
        }

        VQ::Entity* Add(Instance& instance, VQ::u64 id, const char* alias)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), alias);
            VQ::Entity* raw = entity.get();
            m_app.m_entities[raw->GetId()] = raw;
            instance.AddEntity(std::move(entity), alias);
            return raw;
        }
        VQ::Entity* Entity(VQ::u64 id) { return m_app.m_entities.at(VQ::EntityId(id)); }

        FakeLoader m_loader;
        //! The system component's, registered on its activation.
        VqToolsFramework::Prefab::PrefabPublicHandler* m_handler = nullptr;
    };
} // namespace VqTest
