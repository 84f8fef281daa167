/*
 * Shows settings the window does not own, through a raw pointer fetched over the request bus.
 * Notifications decide how much is redone: the values, the whole tree, or the shown instance
 * itself when the owner has changed. The stored pointer is the one last given to the tree, and
 * comparing it with the bus's present answer reveals such a change. Registration hands the editor
 * host a factory, so the window is built there and not here.
 */
#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettingsWindow.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ViewPaneSettings.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqCore/Component/ComponentApplicationBus.h>

#include <QVBoxLayout>

namespace VqToolsFramework
{
    namespace Internal
    {
        GlobalPaintBrushSettingsWindow::GlobalPaintBrushSettingsWindow(QWidget* parent)
            : QListView(nullptr)
        {
            setObjectName("PaintBrushSettings");
            setParent(parent);
            auto* layout = new QVBoxLayout();
            // Qt takes left, top, right, bottom: 10 pixels above and below, none at the sides.
            layout->setContentsMargins(0, 10, 0, 10);
            layout->setSpacing(0);

            VQ::ComponentApplicationBus::BroadcastResult(m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
            VQ_Assert(m_serializeContext, "Failed to retrieve serialize context.");

            m_propertyEditor = new ReflectedPropertyEditor(this);
            m_propertyEditor->Setup(m_serializeContext, this, true, 200);

            // With no active owner the tree starts empty; the owner's announcement on activation
            // fills it later.
            ShowSettings(CurrentSettings());

            m_propertyEditor->setEnabled(true);
            m_propertyEditor->setObjectName("PaintBrushSettingsPropertyEditor");
            m_propertyEditor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            layout->addWidget(m_propertyEditor);
            m_propertyEditor->show();
            setLayout(layout);

            // Connected last, so that a notification finds the property editor already made.
            GlobalPaintBrushSettingsNotificationBus::Handler::BusConnect();
        }

        GlobalPaintBrushSettingsWindow::~GlobalPaintBrushSettingsWindow()
        {
            GlobalPaintBrushSettingsNotificationBus::Handler::BusDisconnect();
        }

        void* GlobalPaintBrushSettingsWindow::CurrentSettings()
        {
            // Stays null when no owner is connected to answer.
            void* settings = nullptr;
            GlobalPaintBrushSettingsRequestBus::BroadcastResult(settings, &GlobalPaintBrushSettingsRequests::GetSettingsPointerForPropertyEditor);
            return settings;
        }

        // Clearing first keeps at most one instance in the tree. Null is stored as well, so the
        // next comparison sees that an empty tree is already right.
        void GlobalPaintBrushSettingsWindow::ShowSettings(void* settings)
        {
            m_settings = settings;
            m_propertyEditor->ClearInstances();
            if (settings)
            {
                // The cast back from void* holds only because the owner hands out a
                // GlobalPaintBrushSettings pointer.
                m_propertyEditor->AddInstance(settings, static_cast<GlobalPaintBrushSettings*>(settings)->RTTI_GetType());
            }
            m_propertyEditor->InvalidateAll();
        }

        // Suppose the tree shows settings A. When their owner stops, the bus yields null, which
        // differs from A, and the tree is emptied at once; when an owner with settings B starts,
        // null differs from B and B is shown. A mere mode change yields A again and only queues a
        // rebuild.
        void GlobalPaintBrushSettingsWindow::OnVisiblePropertiesChanged()
        {
            // The settings' owner announces this too when it starts or stops: the tree must let go of settings
            // that are about to be freed, at once, before any refresh it has queued reads them.
            if (void* settings = CurrentSettings(); settings != m_settings)
            {
                ShowSettings(settings);
                return;
            }
            // Fields appear or disappear.
            m_propertyEditor->QueueInvalidation(PropertyModificationRefreshLevel::RefreshEntireTree);
        }

        // The argument is not needed, as the tree reads the live settings through its own pointer.
        // The set of fields is unchanged here, so refreshing values is enough.
        void GlobalPaintBrushSettingsWindow::OnSettingsChanged(const GlobalPaintBrushSettings&)
        {
            m_propertyEditor->QueueInvalidation(PropertyModificationRefreshLevel::RefreshValues);
        }

        QWidget* CreateNewPaintBrushSettingsWindow(QWidget* parent)
        {
            return new GlobalPaintBrushSettingsWindow(parent);
        }
    } // namespace Internal

    void RegisterPaintBrushSettingsWindow()
    {
        ViewPaneSettings settings;
        settings.m_paneRect = QRect(50, 50, 360, 250);
        settings.m_hostOption = false;
        EditorRequestBus::Broadcast(
            &EditorRequests::AddViewPane, PaintBrushSettingsPaneName, "Tools", settings, &Internal::CreateNewPaintBrushSettingsWindow);
    }
} // namespace VqToolsFramework
