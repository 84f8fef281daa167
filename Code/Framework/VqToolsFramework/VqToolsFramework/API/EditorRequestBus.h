#pragma once
// What editor components ask of the editor host: view panes, the Lua editor,
// entity icons and the window that parents their message boxes. Without a
// host nothing happens and every result keeps the value its caller started with.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/string/string.h>
#include <VqCore/std/containers.h>

#include <functional>

class QWidget;

namespace VQ
{
    class Component;
    class Entity;
}

namespace VqToolsFramework
{
    namespace AssetBrowser
    {
        class AssetSelectionModel;
    }

    //! How the host first shows a view pane (API/ViewPaneSettings.h, with the Qt editor interface).
    struct ViewPaneSettings;

    using WidgetCreationFunc = std::function<QWidget*(QWidget* parent)>;

    class EditorRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual void AddViewPane(const char* name, const char* category, const ViewPaneSettings& settings,
                                 const WidgetCreationFunc& createWidget) = 0;
        virtual void OpenLuaEditor(const char* filePath) = 0;
        virtual VQStd::string GetDefaultEntityIcon() = 0;
        //! Empty when the component type has no icon under that attribute.
        virtual VQStd::string GetComponentIconPath(const VQ::Uuid& componentType, VQ::Crc32 iconAttribute,
                                                   VQ::Component* component) = 0;
        //! The icon the add-component palette shows beside a component type; empty when the host has none.
        virtual VQStd::string GetComponentTypeIconPath(const VQ::Uuid& /*componentType*/) { return {}; }
        //! View panes by name; the host decides what showing and closing one means.
        virtual void UnregisterViewPane(const char* /*name*/) {}
        virtual void ShowViewPane(const char* /*name*/) {}
        //! A new instance of the pane; null when the host made none.
        virtual QWidget* InstanceViewPane(const char* /*name*/) { return nullptr; }
        virtual void CloseViewPane(const char* /*name*/) {}
        //! The window that parents message boxes when no window of the application is active; null when the host has none.
        virtual QWidget* GetMainWindow() { return nullptr; }
        //! Once for every entity that the editor entity context sets up.
        virtual void CreateEditorRepresentation(VQ::Entity* /*entity*/) {}
        //! Whether a slice push saves through undoable commands. The slice tooling
        //! has no answer of its own, so a host that pushes slices must answer.
        virtual bool IsSliceSaveUndoable() { return false; }
        //! Runs the host's asset picker and leaves the choice in the model; without
        //! a host the model keeps no selection.
        virtual void OpenAssetPicker(AssetBrowser::AssetSelectionModel& /*selection*/) {}
        //! Whether the viewports may be moved now; a host that does not answer allows it.
        virtual bool CanGoToSelectedEntitiesInViewports() { return true; }
        //! Moves the viewports so that they frame the selected entities.
        virtual void GoToSelectedEntitiesInViewports() {}
        //! Whether a level is open in the editor.
        virtual bool IsLevelDocumentOpen() { return false; }
        //! The host makes a new inspector panel pinned to these entities.
        virtual void OpenPinnedInspector(const VQStd::unordered_set<VQ::EntityId>& /*entities*/) {}
        //! The host closes the window that holds this inspector panel.
        virtual void CloseInspectorWindow(QWidget* /*inspector*/) {}
        //! Where new instances go when the user creates them; the origin without a host.
        virtual VQ::Vector3 GetNewInstancePosition() { return VQ::Vector3(); }
        //! Where new instances go when nothing chose a place for them; the origin without a host.
        virtual VQ::Vector3 GetNewInstanceFallbackPosition() { return VQ::Vector3(); }
        //! The host duplicates the selected entities; `handled` says whether it did.
        virtual void DuplicateSelectedEntities(bool& /*handled*/) {}

        // Entity commands the entity outliner hands to the host. Without a host
        // nothing is made and the new id stays invalid.

        //! A new entity under the parent (the invalid id: the top level).
        virtual VQ::EntityId CreateNewEntity(VQ::EntityId /*parentId*/) { return VQ::EntityId(); }
        //! A new entity made from the named geometry, light or post-processing preset.
        virtual VQ::EntityId CreateNewEntityWithGeometry(const VQStd::string& /*presetName*/, VQ::EntityId /*parentId*/) { return VQ::EntityId(); }
        virtual VQ::EntityId CreateNewEntityWithLighting(const VQStd::string& /*presetName*/, VQ::EntityId /*parentId*/) { return VQ::EntityId(); }
        virtual VQ::EntityId CreateNewPostProcessingEntity(VQ::EntityId /*parentId*/) { return VQ::EntityId(); }
        virtual void DeleteSelectedEntities(bool /*includeDescendants*/) {}
        //! Sets handled when the host cloned the selection.
        virtual void CloneSelection(bool& /*handled*/) {}
        //! Whether the outliner may show its context menu now.
        virtual bool CanShowEntityOutlinerContextMenu() { return false; }
        //! The entity context that pick mode picks in.
        virtual VQ::Uuid GetPickModeEntityContextId() { return VQ::Uuid(); }

        virtual ~EditorRequests() = default;
    };
    using EditorRequestBus = VQ::EBus<EditorRequests>;

    inline void OpenViewPane(const char* paneName)
    {
        EditorRequestBus::Broadcast(&EditorRequests::ShowViewPane, paneName);
    }
    inline void CloseViewPane(const char* paneName)
    {
        EditorRequestBus::Broadcast(&EditorRequests::CloseViewPane, paneName);
    }
    //! Null when no host answered.
    inline QWidget* InstanceViewPane(const char* paneName)
    {
        QWidget* pane = nullptr;
        EditorRequestBus::BroadcastResult(pane, &EditorRequests::InstanceViewPane, paneName);
        return pane;
    }
    //! The host's main window, parent of the slice tooling's message boxes and
    //! notices; null when no host answered, and the boxes then open without a parent.
    inline QWidget* GetEditorMainWindow()
    {
        QWidget* window = nullptr;
        EditorRequestBus::BroadcastResult(window, &EditorRequests::GetMainWindow);
        return window;
    }
    inline void UnregisterViewPane(const char* paneName)
    {
        EditorRequestBus::Broadcast(&EditorRequests::UnregisterViewPane, paneName);
    }

    //! Which accent the host draws on an entity's row and in the viewport.
    enum class ComponentEntityAccentType : VQ::u8
    {
        None = 0, //!< clears the accent
        Hover = 1,
        Selected = 2,
        ParentSelected = 3, //!< an ancestor is selected, the entity itself is not
    };

    //! Addressed by the entity that shows the accent.
    class ComponentEntityEditorRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;

        virtual void SetAccent(ComponentEntityAccentType accent) = 0;
        //! The entity's information changed; the host refreshes what it shows of it.
        virtual void RefreshVisualization() {}

        virtual ~ComponentEntityEditorRequests() = default;
    };
    using ComponentEntityEditorRequestBus = VQ::EBus<ComponentEntityEditorRequests>;
} // namespace VqToolsFramework
