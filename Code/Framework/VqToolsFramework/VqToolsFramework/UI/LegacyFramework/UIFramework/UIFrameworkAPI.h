#pragma once
// What tools on the older framework ask of its Qt side: the hotkey registry,
// the quit request and the census of main windows. The tools framework
// component answers.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

class QAction;
class QMenu;

namespace VqToolsFramework
{
    struct HotkeyDescription
    {
        //! Where a bound action's shortcut applies.
        enum Scope : int
        {
            WidgetScope = 1,
            WindowScope = 2,
            //! A system global hotkey: taking its key from it always asks.
            ApplicationScope = 3,
        };

        HotkeyDescription() = default;
        HotkeyDescription(VQ::u32 hotkeyId, const char* key, const char* description, const char* category, int conflictGroup, int scope)
            : m_hotkeyId(hotkeyId)
            , m_defaultKey(key)
            , m_currentKey(key)
            , m_description(description)
            , m_category(category)
            , m_scope(scope)
            , m_conflictGroup(conflictGroup)
        {
        }

        VQ::u32 m_hotkeyId = 0;
        VQStd::string m_defaultKey;
        VQStd::string m_currentKey;
        VQStd::string m_description;
        VQStd::string m_category;
        int m_scope = 0;
        int m_conflictGroup = 0;
    };

    struct MainWindowDescription
    {
        VQStd::string m_name;
        VQ::Uuid m_id;
        HotkeyDescription m_hotkeyDesc;
    };

    class FrameworkMessages : public VQ::EBusTraits
    {
    public:
        virtual ~FrameworkMessages() = default;

        //! The first registration of an id wins.
        virtual void RegisterHotkey(const HotkeyDescription& desc) = 0;
        //! Gives the action the hotkey's key and keeps it in step with later changes.
        virtual void RegisterActionToHotkey(VQ::u32 hotkeyId, QAction* action) = 0;
        virtual void UnregisterActionFromHotkey(QAction* action) = 0;
        //! Starts the quit flow on the next turn of the event loop.
        virtual void UserWantsToQuit() = 0;
        virtual void AddComponentInfo(MainWindowDescription desc) = 0;
        virtual void GetComponentsInfo(VQStd::list<MainWindowDescription>& desc) = 0;
        virtual void PopulateApplicationMenu(QMenu* menu) = 0;
        //! Closing the last main window quits the tool.
        virtual void RequestMainWindowClose(VQ::Uuid id) = 0;
        virtual void ApplicationCensusReply(bool isOpen) = 0;
    };
    using FrameworkMessagesBus = VQ::EBus<FrameworkMessages>;
} // namespace VqToolsFramework
