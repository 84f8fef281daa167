/*
 * Fakes that keep their whole state in public members keyed by the numeric value of an entity id,
 * so a test can arrange and inspect them directly. A test fills sets such as m_focused or m_types,
 * the code under test finds the fake through VQ::Interface or a bus and queries it, and the
 * requests it makes end up in counters and ordered logs. Requests do not feed back into most
 * answers: asking for focus or for an open container is logged or accepted, but the matching set
 * changes only when the test changes it.
 */
#pragma once
// Stand-ins for the services the prefab outliner handlers ask: container
// entities, prefab focus and prefab overrides. Each registers itself while it
// lives; the test sets what they answer and reads back what they were asked.

#include "UI/Outliner/PrefabPublicStandIn.h"

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>

#include <VqCore/Interface/Interface.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace VqPrefabUiTest
{
    //! The editor host's main window, and nothing else of the host.
    class MainWindowHost : public VqToolsFramework::EditorRequestBus::Handler
    {
    public:
        // The bus connection spans the object's whole life, so a test only has to keep the host in
        // scope for main window requests to be answered.
        MainWindowHost() { BusConnect(); }
        ~MainWindowHost() override { BusDisconnect(); }
        void AddViewPane(const char*, const char*, const VqToolsFramework::ViewPaneSettings&, const VqToolsFramework::WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        QWidget* GetMainWindow() override { return m_window; }

        // Null until the test sets it, and handed out as it is. The window is not owned here, so
        // the test must keep it alive while it can be asked for.
        QWidget* m_window = nullptr;
    };

    //! A T published as the interface the code under test asks for: a stand-in derived
    //! from an interface is registered as that interface, not as itself.
    template<class T, class As = T>
    class Registered : public T
    {
    public:
        Registered() { Publish(); }
        ~Registered() override { Withdraw(); }

        //! Withdrawn, another stand-in may be published for a while, as when the service's system component is
        //! deactivated and activated again while the editor's panels stay open.
        void Publish() { VQ::Interface<As>::Register(this); }
        void Withdraw() { VQ::Interface<As>::Unregister(this); }
    };

    // Registration and open state are independent: an id can be in m_open without being in
    // m_registered, and IsContainerOpen looks only at m_open.
    class ContainerStandIn : public Registered<VqToolsFramework::ContainerEntityInterface>
    {
    public:
        using Result = VqToolsFramework::ContainerEntityOperationResult;
        Result RegisterEntityAsContainer(VQ::EntityId id) override
        {
            // Registering the same id twice succeeds and leaves one entry, and unregistering an
            // unknown id succeeds too, so a test detects a missing call from m_registered and not
            // from the result.
            m_registered.insert(VQ::u64(id));
            return Result::Success();
        }
        Result UnregisterEntityAsContainer(VQ::EntityId id) override
        {
            m_registered.erase(VQ::u64(id));
            return Result::Success();
        }
        bool IsContainer(VQ::EntityId id) const override { return m_registered.count(VQ::u64(id)) != 0; }
        // Reports success but leaves m_open alone, so a later IsContainerOpen still gives what the
        // test put there.
        Result SetContainerOpen(VQ::EntityId, bool) override { return Result::Success(); }
        bool IsContainerOpen(VQ::EntityId id) const override { return m_open.count(VQ::u64(id)) != 0; }
        // Each entity is its own highest selectable one, which fits IsUnderClosedContainerEntity
        // always answering false.
        VQ::EntityId FindHighestSelectableEntity(VQ::EntityId id) const override { return id; }
        void RefreshAllContainerEntities(VQ::Uuid) const override { ++m_refreshes; }
        Result Clear(VQ::Uuid) override { return Result::Success(); }
        bool IsUnderClosedContainerEntity(VQ::EntityId) const override { return false; }

        std::set<VQ::u64> m_registered;
        std::set<VQ::u64> m_open;
        // Mutable because the interface declares RefreshAllContainerEntities const, yet the call
        // has to be counted.
        mutable int m_refreshes = 0;
    };

    // The operations share one log, m_calls, so a test can check their order across different
    // methods as well as their arguments. None of them alters m_focused or m_hierarchy.
    class FocusPublicStandIn : public Registered<VqToolsFramework::Prefab::PrefabFocusPublicInterface>
    {
    public:
        using Result = VqToolsFramework::Prefab::PrefabFocusOperationResult;
        Result FocusOnOwningPrefab(VQ::EntityId id) override
        {
            m_calls.push_back("owning " + std::to_string(VQ::u64(id)));
            return Result::Success();
        }
        Result FocusOnParentOfFocusedPrefab(VQ::Uuid) override
        {
            m_calls.push_back("parent");
            return Result::Success();
        }
        Result FocusOnPathIndex(VQ::Uuid, int index) override
        {
            m_calls.push_back("path " + std::to_string(index));
            // The call is logged before the hook runs, so the hook already sees its own "path"
            // entry. The check is needed because calling an empty std::function throws.
            if (m_onFocusOnPathIndex)
            {
                m_onFocusOnPathIndex();
            }
            return Result::Success();
        }
        Result SetOwningPrefabInstanceOpenState(VQ::EntityId id, bool open) override
        {
            // Closing the instance that owns entity 7 is logged as "close 7", opening it as "open
            // 7".
            m_calls.push_back(std::string(open ? "open " : "close ") + std::to_string(VQ::u64(id)));
            return Result::Success();
        }
        VQ::EntityId GetFocusedPrefabContainerEntityId(VQ::Uuid) const override { return {}; }
        bool IsOwningPrefabBeingFocused(VQ::EntityId id) const override { return m_focused.count(VQ::u64(id)) != 0; }
        bool IsOwningPrefabInFocusHierarchy(VQ::EntityId id) const override { return m_hierarchy.count(VQ::u64(id)) != 0; }
        // Returns a reference to the member, so a path the test assigns later shows through a
        // reference taken earlier. The length below stays 0 whatever m_path holds.
        const VQ::IO::Path& GetPrefabFocusPath(VQ::Uuid) const override { return m_path; }
        int GetPrefabFocusPathLength(VQ::Uuid) const override { return 0; }
        void SetPrefabEditScope(VQ::Uuid, VqToolsFramework::Prefab::PrefabEditScope) override {}

        std::set<VQ::u64> m_focused;
        std::set<VQ::u64> m_hierarchy;
        std::vector<std::string> m_calls;
        VQ::IO::Path m_path;
        //! Runs inside FocusOnPathIndex, as the editor's reactions to a focus change do.
        std::function<void()> m_onFocusOnPathIndex;
    };

    // Unlike its neighbours this one does not publish itself. It can be used as a plain object,
    // and RegisteredFocus is the variant that the code under test can find.
    class FocusStandIn : public VqToolsFramework::Prefab::PrefabFocusInterface
    {
    public:
        using Result = VqToolsFramework::Prefab::PrefabFocusOperationResult;
        void InitializeEditorInterfaces() override { ++m_initializations; }
        Result FocusOnPrefabInstanceOwningEntityId(VQ::EntityId id) override
        {
            // Only records the id. The focused template stays as the test set it, so a focus
            // request has no visible effect on GetFocusedPrefabTemplateId.
            m_focusRequests.push_back(VQ::u64(id));
            return Result::Success();
        }
        VqToolsFramework::Prefab::TemplateId GetFocusedPrefabTemplateId(VQ::Uuid) const override { return m_focusedTemplate; }
        VqToolsFramework::Prefab::InstanceOptionalReference GetFocusedPrefabInstance(VQ::Uuid) const override { return std::nullopt; }
        bool IsFocusedPrefabInstanceReadOnly(VQ::Uuid) const override { return false; }
        VqToolsFramework::Prefab::LinkId PrependPathFromFocusedInstanceToPatchPaths(VqToolsFramework::Prefab::PrefabDom&, VQ::EntityId) const override
        {
            return VqToolsFramework::Prefab::InvalidLinkId;
        }

        int m_initializations = 0;
        std::vector<VQ::u64> m_focusRequests;
        // Starts invalid, which means that nothing is focused until a test assigns a template.
        VqToolsFramework::Prefab::TemplateId m_focusedTemplate = VqToolsFramework::Prefab::InvalidTemplateId;
    };

    //! The focus stand-in, found by the code under test as the focus interface.
    using RegisteredFocus = Registered<FocusStandIn, VqToolsFramework::Prefab::PrefabFocusInterface>;

    // A single map drives both entity queries: an id with an entry has overrides, and the entry is
    // their type. With m_types holding only 7, entity 7 reports its type, while 8 reports no
    // overrides and an empty optional. Component queries always answer that there are none.
    class OverrideStandIn : public Registered<VqToolsFramework::Prefab::PrefabOverridePublicInterface>
    {
    public:
        using OverrideType = VqToolsFramework::Prefab::OverrideType;
        bool AreOverridesPresent(VQ::EntityId id, VQStd::string_view) override { return m_types.count(VQ::u64(id)) != 0; }
        bool AreComponentOverridesPresent(VQ::EntityComponentIdPair) override { return false; }
        std::optional<OverrideType> GetEntityOverrideType(VQ::EntityId id) override
        {
            // Looked up with find because operator[] would insert a missing id, and
            // AreOverridesPresent would then report overrides for it.
            auto found = m_types.find(VQ::u64(id));
            if (found == m_types.end())
            {
                return std::nullopt;
            }
            return found->second;
        }
        std::optional<OverrideType> GetComponentOverrideType(const VQ::EntityComponentIdPair&) override { return std::nullopt; }
        bool RevertOverrides(VQ::EntityId id, VQStd::string_view path) override
        {
            // The quotes keep an empty path visible: reverting all of entity 7 with no path is
            // logged as "7 ''". The text is built from pointer and length because a string view
            // need not end in a null character.
            m_reverts.push_back(std::to_string(VQ::u64(id)) + " '" + std::string(path.data(), path.size()) + "'");
            // The request is logged but reported as not done, and m_types keeps its entry.
            return false;
        }
        bool RevertComponentOverrides(const VQ::EntityComponentIdPair&) override { return false; }
        bool ApplyComponentOverrides(const VQ::EntityComponentIdPair&) override { return false; }

        std::map<VQ::u64, OverrideType> m_types;
        std::vector<std::string> m_reverts;
    };
    //! The outliner's prefab stand-in, with procedural instances as well.
    class ProceduralAwarePrefabs : public VqTest::PrefabPublicStandIn
    {
    public:
        bool IsOwnedByProceduralPrefabInstance(VQ::EntityId id) const override { return m_procedural.count(VQ::u64(id)) != 0; }
        // Empty by default, so no entity counts as procedural until the test lists it.
        std::set<VQ::u64> m_procedural;
    };

    // Counts only the refreshes of all entities. A refresh of a given list is accepted without a
    // trace, so it cannot be checked through m_refreshes.
    class ReadOnlyQueryStandIn : public Registered<VqToolsFramework::ReadOnlyEntityQueryInterface>
    {
    public:
        void RefreshReadOnlyState(const VqToolsFramework::EntityIdList&) override {}
        void RefreshReadOnlyStateForAllEntities() override { ++m_refreshes; }
        int m_refreshes = 0;
    };

    //! The list of the ids, in order.
    inline VqToolsFramework::EntityIdList Ids(std::initializer_list<VQ::u64> ids)
    {
        // Duplicates are kept, so Ids({ 7, 7 }) gives a list of two.
        VqToolsFramework::EntityIdList list;
        for (VQ::u64 id : ids)
        {
            list.push_back(VQ::EntityId(id));
        }
        return list;
    }
} // namespace VqPrefabUiTest
