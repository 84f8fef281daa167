#pragma once
// The "Paint Brush Settings" view pane: a property tree over the live global
// paint-brush settings, refreshed whenever they announce a change. Edits go
// straight into the settings, which are not part of the undo history.

#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettings.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <QListView>

namespace VQ
{
    class SerializeContext;
}

namespace VqToolsFramework
{
    class ReflectedPropertyEditor;

    //! Registers the pane with the editor host under "Tools"; nothing happens without a host.
    void RegisterPaintBrushSettingsWindow();

    namespace Internal
    {
        class GlobalPaintBrushSettingsWindow
            : public QListView
            , private IPropertyEditorNotify
            , private GlobalPaintBrushSettingsNotificationBus::Handler
        {
        public:
            explicit GlobalPaintBrushSettingsWindow(QWidget* parent = nullptr);
            ~GlobalPaintBrushSettingsWindow() override;

            ReflectedPropertyEditor* PropertyEditor() const { return m_propertyEditor; }

        private:
            // GlobalPaintBrushSettingsNotifications
            void OnVisiblePropertiesChanged() override;
            void OnSettingsChanged(const GlobalPaintBrushSettings& newSettings) override;

            // IPropertyEditorNotify: the settings keep no undo history.
            void BeforePropertyModified(InstanceDataNode*) override {}
            void AfterPropertyModified(InstanceDataNode*) override {}
            void SetPropertyEditingActive(InstanceDataNode*) override {}
            void SetPropertyEditingComplete(InstanceDataNode*) override {}
            void SealUndoStack() override {}

            //! The settings of the active owner, or null while none is active.
            static void* CurrentSettings();
            void ShowSettings(void* settings);

            ReflectedPropertyEditor* m_propertyEditor = nullptr;
            VQ::SerializeContext* m_serializeContext = nullptr;
            //! The settings the tree shows; they belong to the owner that handed them out.
            void* m_settings = nullptr;
        };

        QWidget* CreateNewPaintBrushSettingsWindow(QWidget* parent);
    } // namespace Internal
} // namespace VqToolsFramework
