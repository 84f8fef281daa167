#pragma once
// Records the hot-key text set for each action and applies it to the action's
// QAction; binds widgets to action contexts through the context's widget
// watcher. Registered as HotKeyManagerInterface for its lifetime. UI thread only.

#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>

#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    class ActionManagerInterface;
    class ActionManagerInternalInterface;

    class HotKeyManager
        : public HotKeyManagerInterface
        , public HotKeyManagerInternalInterface
    {
    public:
        VQ_RTTI(HotKeyManager, "{B6414B8D-E2F4-4B30-8E29-4707657FDC93}", HotKeyManagerInterface, HotKeyManagerInternalInterface);

        //! The hot-key texts exactly as they were set, in memory only.
        struct HotKeyMapping
        {
            VQ_RTTI(HotKeyMapping, "{3A928602-A2B2-4B58-A2C6-2DF73351D35D}");
            virtual ~HotKeyMapping() = default;

            VQStd::unordered_map<VQStd::string, VQStd::string> m_actionToHotKeyMap;
        };

        HotKeyManager();
        ~HotKeyManager() override;

        HotKeyManagerOperationResult AssignWidgetToActionContext(const VQStd::string& contextIdentifier, QWidget* widget) override;
        HotKeyManagerOperationResult RemoveWidgetFromActionContext(const VQStd::string& contextIdentifier, QWidget* widget) override;
        HotKeyManagerOperationResult SetActionHotKey(const VQStd::string& actionIdentifier, const VQStd::string& hotKey) override;
        HotKeyManagerOperationResult RemoveActionHotKey(const VQStd::string& actionIdentifier, const VQStd::string& hotKey) override;

        void Reset() override;

    private:
        HotKeyMapping m_hotKeyMapping;

        // Asked of the registry at each use, never kept: the action manager may go, and another take its place,
        // while this manager lives.
        static ActionManagerInterface* Actions();
        static ActionManagerInternalInterface* ActionsInternal();
    };
} // namespace VqToolsFramework
