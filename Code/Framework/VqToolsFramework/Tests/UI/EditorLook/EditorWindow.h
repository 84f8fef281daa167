#pragma once
// An editor window as a person meets it, made of the project's own widgets:
// on the left the entity outliner over a few entities (one hidden, one locked)
// and the asset browser's search and tree over a small project; on the right a
// dock tab group of the inspector over a reflected robot part, compared with
// the slice it comes from (which the part overrides in one field), and the
// document property editor over its mesh settings, in a prefab instance that
// overrides the material; below, the console holding one line
// of each level; a tabbed centre with breadcrumbs, a button and a primary
// button, a menu bar and a status bar, plus a menu and a rounded toast shown
// on request. The tests build it with the style manager installed, the way an
// editor host starts, and look at its pixels.

#include <VqToolsFramework/UI/Logging/StyledLogPanel.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Notifications/ToastNotification.h>
#include <VqQtComponents/Components/Widgets/BreadCrumbs.h>
#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <Editor/OutlinerTestWorld.h>
#include "AssetBrowser/EntryTreeTestWorld.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidget.h>

#include <VqQtComponents/Components/Docking/DockTabWidget.h>
#include <VqQtComponents/Components/Docking/FancyDocking.h>

#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>
#include <VqFramework/InstancePool/InstancePoolManager.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Math/Vector3.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace VqTest
{
    //! The reflected object the inspector shows.
    enum class Finish : int
    {
        Matte,
        Gloss,
        Brushed,
    };
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Finish>);
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Finish>);

    struct RobotPart
    {
        VQ_TYPE_INFO(RobotPart, "{5C1E0F3A-7B2D-4E69-9A48-3D2C1B0A9F01}")
        VQ::Vector3 m_position = VQ::Vector3(0.25f, 1.5f, -3.0f);
        VQ::Vector3 m_direction = VQ::Vector3(0.0f, 0.75f, -0.5f);
        VQ::Vector3 m_scale = VQ::Vector3(1.0f, 1.0f, 1.0f);
        float m_mass = 12.5f;
        bool m_fixed = false;
        VQStd::string m_name = "forearm";
        Finish m_finish = Finish::Gloss;
    };

    //! The reflected object the document property editor shows.
    struct MeshSettings
    {
        VQ_TYPE_INFO(MeshSettings, "{5C1E0F3A-7B2D-4E69-9A48-3D2C1B0A9F03}")
        VQStd::vector<float> m_lodDistances = { 5.0f, 20.0f, 80.0f };
        VQ::Vector3 m_pivot = VQ::Vector3(0.25f, -1.5f, 12.75f);
        bool m_castShadows = true;
        VQStd::string m_material = "brushed steel";
    };

    class EditorWindow
    {
    public:
        EditorWindow();
        ~EditorWindow();

        VqQtComponents::DockMainWindow& Window() { return *m_window; }
        VqQtComponents::StyledDockWidget& InspectorDock() { return *m_inspectorDock; }
        VqQtComponents::StyledDockWidget& ConsoleDock() { return *m_consoleDock; }
        VqQtComponents::StyledDockWidget& PropertiesDock() { return *m_propertiesDock; }
        //! The right-hand tab group: the inspector, chosen, and the document property editor.
        VqQtComponents::DockTabWidget& RightTabs() { return *m_rightTabs; }
        VqToolsFramework::DocumentPropertyEditor& Properties() { return *m_properties; }
        VqToolsFramework::EntityOutlinerWidget& Outliner() { return *m_outliner; }
        VqToolsFramework::AssetBrowser::AssetBrowserTreeView& AssetTree() { return *m_assetTree; }
        VqToolsFramework::AssetBrowser::SearchWidget& AssetSearch() { return *m_assetSearch; }
        //! The outliner's world: entity 3 is hidden, entity 4 locked.
        VqTest::OutlinerScene& Scene() { return m_scene; }
        VqToolsFramework::ReflectedPropertyEditor& Inspector() { return *m_inspector; }
        VqToolsFramework::LogPanel::StyledLogTab& ConsoleTab() { return *m_consoleTab; }
        VqQtComponents::TabWidget& Centre() { return *m_centre; }
        VqQtComponents::BreadCrumbs& Crumbs() { return *m_crumbs; }
        QPushButton& Button() { return *m_button; }
        QPushButton& PrimaryButton() { return *m_primaryButton; }
        //! An empty line edit that shows its hint.
        QLineEdit& FilterEdit() { return *m_filterEdit; }
        QMenu& Menu() { return *m_menu; }
        //! The menu's checkable action with an icon, checked.
        QAction& CheckedAction() { return *m_checkedAction; }
        RobotPart& Part() { return m_part; }
        //! The part as the slice it comes from holds it: the shown part overrides its mass.
        const RobotPart& SlicePart() const { return m_slicePart; }

        //! Shows the window at its size and waits until it is on screen.
        bool Show();
        //! Makes the inspector dock exactly this wide, the other docks giving way.
        bool SetInspectorWidth(int width);
        //! Chooses the document property editor's tab and makes its dock exactly this wide.
        bool SetPropertiesWidth(int width);
        //! A rounded toast over the window, shown and waiting to be looked at.
        VqQtComponents::ToastNotification& ShowToast();

    private:
        void Reflect();
        bool WaitForLabels();
        bool WaitForStillPicture();
        QWidget* MakeAssetBrowser();

        //! Holds the reflection application the inspectors read, so it comes first.
        VqTest::OutlinerScene m_scene;
        VQ::InstancePoolManager m_pools;
        VQ::UserSettingsProvider m_logSettings;
        VQ::UserSettingsProvider m_expansionSettings;
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_editorSystem;
        std::unique_ptr<VqToolsFramework::Components::PropertyManagerComponent> m_handlers;
        RobotPart m_part;
        RobotPart m_slicePart;
        MeshSettings m_mesh;
        VqTest::EntryTreeWorld m_assets;
        VqToolsFramework::AssetBrowser::AssetBrowserModel m_assetModel;
        VqToolsFramework::AssetBrowser::AssetBrowserFilterModel m_assetFilter;
        VqToolsFramework::PropertyHandlerId m_overrideLabels = nullptr;
        VQStd::shared_ptr<VQ::DocumentPropertyEditor::ReflectionAdapter> m_meshAdapter;

        std::unique_ptr<VqQtComponents::DockMainWindow> m_window;
        VqQtComponents::StyledDockWidget* m_inspectorDock = nullptr;
        VqQtComponents::StyledDockWidget* m_consoleDock = nullptr;
        VqQtComponents::StyledDockWidget* m_propertiesDock = nullptr;
        VqQtComponents::FancyDocking* m_docking = nullptr;
        VqQtComponents::DockTabWidget* m_rightTabs = nullptr;
        VqToolsFramework::DocumentPropertyEditor* m_properties = nullptr;
        VqToolsFramework::EntityOutlinerWidget* m_outliner = nullptr;
        VqToolsFramework::AssetBrowser::AssetBrowserTreeView* m_assetTree = nullptr;
        VqToolsFramework::AssetBrowser::SearchWidget* m_assetSearch = nullptr;
        VqToolsFramework::ReflectedPropertyEditor* m_inspector = nullptr;
        VqToolsFramework::LogPanel::StyledLogPanel* m_console = nullptr;
        VqToolsFramework::LogPanel::StyledLogTab* m_consoleTab = nullptr;
        VqQtComponents::TabWidget* m_centre = nullptr;
        VqQtComponents::BreadCrumbs* m_crumbs = nullptr;
        QPushButton* m_button = nullptr;
        QPushButton* m_primaryButton = nullptr;
        QLineEdit* m_filterEdit = nullptr;
        QMenu* m_menu = nullptr;
        QAction* m_checkedAction = nullptr;
        std::unique_ptr<VqQtComponents::ToastNotification> m_toast;
    };
} // namespace VqTest
