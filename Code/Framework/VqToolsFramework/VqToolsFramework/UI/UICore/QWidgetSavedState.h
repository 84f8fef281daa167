#pragma once
// Remembers a window's size and position between runs of the editor: a
// window finds or creates one in the user settings under its own id, captures
// its geometry into it when it closes and restores it when it opens. The
// bytes are Qt's own geometry form, kept unchanged; what a geometry that no
// longer fits any screen does is Qt's restoreGeometry's business.

#include <VqCore/UserSettings/UserSettings.h>
#include <VqCore/std/containers.h>

class QWidget;

namespace VqToolsFramework
{
    class QWidgetSavedState : public VQ::UserSettings
    {
    public:
        VQ_RTTI(QWidgetSavedState, "{ED8EEF58-C577-4FCC-AE84-66FF63A1BDEB}", VQ::UserSettings)

        //! Replaces the stored geometry by the widget's.
        virtual void CaptureGeometry(QWidget* widget);
        //! Gives the widget the stored geometry; nothing when none was ever captured.
        virtual void RestoreGeometry(QWidget* widget);

        static void Reflect(VQ::ReflectContext* context);

        VQStd::vector<unsigned char> m_windowGeometry;
    };
} // namespace VqToolsFramework
