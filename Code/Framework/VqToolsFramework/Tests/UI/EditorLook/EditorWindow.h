#pragma once
// An editor window as a person meets it, made of the project's own widgets:
// a dock with the inspector over a reflected robot part, a dock with the
// console holding one line of each level, a tabbed centre with breadcrumbs and
// a button, a menu bar and a status bar, plus a menu and a rounded toast
// shown on request. The tests build it with the style manager installed, the
// way an editor host starts, and look at its pixels.

#include <VqToolsFramework/UI/Logging/StyledLogPanel.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Notifications/ToastNotification.h>
#include <VqQtComponents/Components/Widgets/BreadCrumbs.h>
#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <Common/ReflectionApplicationStub.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Math/Vector3.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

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
        VQ::Vector3 m_scale = VQ::Vector3(1.0f, 1.0f, 1.0f);
        float m_mass = 12.5f;
        bool m_fixed = false;
        VQStd::string m_name = "forearm";
        Finish m_finish = Finish::Gloss;
    };

    class EditorWindow
    {
    public:
        EditorWindow();
        ~EditorWindow();

        VqQtComponents::DockMainWindow& Window() { return *m_window; }
        VqQtComponents::StyledDockWidget& InspectorDock() { return *m_inspectorDock; }
        VqQtComponents::StyledDockWidget& ConsoleDock() { return *m_consoleDock; }
        VqToolsFramework::ReflectedPropertyEditor& Inspector() { return *m_inspector; }
        VqToolsFramework::LogPanel::StyledLogTab& ConsoleTab() { return *m_consoleTab; }
        VqQtComponents::TabWidget& Centre() { return *m_centre; }
        VqQtComponents::BreadCrumbs& Crumbs() { return *m_crumbs; }
        QPushButton& Button() { return *m_button; }
        QMenu& Menu() { return *m_menu; }
        RobotPart& Part() { return m_part; }

        //! Shows the window at its size and waits until it is on screen.
        bool Show();
        //! Makes the inspector dock exactly this wide, the other docks giving way.
        bool SetInspectorWidth(int width);
        //! A rounded toast over the window, shown and waiting to be looked at.
        VqQtComponents::ToastNotification& ShowToast();

    private:
        void Reflect();
        bool WaitForLabels();

        ReflectionApplicationStub m_app;
        VQ::UserSettingsProvider m_logSettings;
        VQ::UserSettingsProvider m_expansionSettings;
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_editorSystem;
        std::unique_ptr<VqToolsFramework::Components::PropertyManagerComponent> m_handlers;
        RobotPart m_part;

        std::unique_ptr<VqQtComponents::DockMainWindow> m_window;
        VqQtComponents::StyledDockWidget* m_inspectorDock = nullptr;
        VqQtComponents::StyledDockWidget* m_consoleDock = nullptr;
        VqToolsFramework::ReflectedPropertyEditor* m_inspector = nullptr;
        VqToolsFramework::LogPanel::StyledLogPanel* m_console = nullptr;
        VqToolsFramework::LogPanel::StyledLogTab* m_consoleTab = nullptr;
        VqQtComponents::TabWidget* m_centre = nullptr;
        VqQtComponents::BreadCrumbs* m_crumbs = nullptr;
        QPushButton* m_button = nullptr;
        QMenu* m_menu = nullptr;
        std::unique_ptr<VqQtComponents::ToastNotification> m_toast;
    };
} // namespace VqTest
