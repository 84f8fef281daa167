#pragma once
// The system component that makes a tool on the older framework a Qt desktop
// tool. It owns the Qt application, runs the event loop inside the legacy
// application's Run broadcast while a ticker thread asks for a bus tick about
// every 10 ms, and owns the quit protocol: everyone may veto, user settings
// are saved, and the question "ready?" repeats every system tick until all
// agree. It also keeps the census of main windows and the hotkey registry
// with its preferences page.

#include <VqToolsFramework/UI/LegacyFramework/Core/EditorFrameworkAPI.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFrameworkAPI.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/std/containers.h>

#include <QObject>
#include <QPointer>

#include <unordered_map>
#include <unordered_set>

class QAction;
class QApplication;
class QTabWidget;

namespace VqToolsFramework
{
    class QTickBusTicker;
    class VQPreferencesDataModel;
    class VQPreferencesItem;
    class VQPreferencesView;

    class Framework
        : public QObject
        , public VQ::Component
        , public FrameworkMessagesBus::Handler
        , public LegacyFramework::CoreMessagesBus::Handler
        , public VQ::SystemTickBus::Handler
    {
        Q_OBJECT
    public:
        VQ_COMPONENT(Framework, "{7E1721AE-5324-40EA-9E6E-8EDBF3BC7B2C}", VQ::Component)

        struct HotkeyData
        {
            HotkeyDescription m_desc;
            std::unordered_set<QAction*> m_actionsBound;

            //! Gives every bound action the current key and, for a known scope, its shortcut context.
            void SelfBindActions();
        };

        static void Reflect(VQ::ReflectContext* context);

        Framework();
        ~Framework() override;

        // SystemTickEvents: one more "ready to quit?" after a refusal.
        void OnSystemTick() override;

        // Component
        void Init() override;
        void Activate() override;
        void Deactivate() override;

        // CoreMessages
        void Run() override;
        void RunAsAnotherInstance() override {}
        void OnProjectSet(const char* projectName) override;

        // FrameworkMessages
        void RegisterHotkey(const HotkeyDescription& desc) override;
        void RegisterActionToHotkey(VQ::u32 hotkeyId, QAction* action) override;
        void UnregisterActionFromHotkey(QAction* action) override;
        void UserWantsToQuit() override;
        void AddComponentInfo(MainWindowDescription desc) override;
        void GetComponentsInfo(VQStd::list<MainWindowDescription>& desc) override;
        void PopulateApplicationMenu(QMenu* menu) override { (void)menu; }
        void RequestMainWindowClose(VQ::Uuid id) override;
        void ApplicationCensusReply(bool isOpen) override;

        // The hotkeys page of the host's preferences dialog; edits stay on copies until accepted.
        virtual void PreferencesOpening(QTabWidget* tabWidget);
        virtual void PreferencesAccepted();
        virtual void PreferencesRejected();
        virtual void PreferencesRevertToDefault();

        //! The registered hotkey, or null.
        const HotkeyData* FindHotkey(VQ::u32 hotkeyId) const;
        VQPreferencesView* GetPreferencesView() const;
        VQPreferencesDataModel* GetPreferencesModel() const;

    public Q_SLOTS:
        void performBusTick();
        void BootStrapRemainingSystems();
        void CheckForReadyToQuit();
        void OnMenuPreferences() {}
        void OnMenuQuit();
        void OnShowWindowTriggered(QAction* action);
        void UserWantsToQuitProcess();

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        void ApplyStyleSheet();
        void StopTicker();
        void ForgetAction(QAction* action);
        void PopulateTheModel(VQPreferencesDataModel* model);
        void ApplyModelToLive(VQPreferencesDataModel* model);
        void PreferencesClosing();
        VQPreferencesItem* CreateHotkeyItem(HotkeyData& hotkey);

        VQStd::list<MainWindowDescription> m_mainWindows;
        int m_censusCount = 0;
        QApplication* m_application = nullptr;
        std::unordered_map<VQ::u32, HotkeyData> m_hotkeys;
        std::unordered_map<QAction*, VQ::u32> m_actionToHotkey;
        //! The page is a child of the host's tab widget, which may be destroyed before the page is closed.
        QPointer<VQPreferencesDataModel> m_preferencesModel;
        QPointer<VQPreferencesView> m_preferencesView;
        QTickBusTicker* m_ticker = nullptr;
        bool m_inBusTick = false;
        //! Set while Run's event loop runs.
        bool m_running = false;
        //! Set once the quit phases have begun: the tool is going, and a later request asks nobody again.
        bool m_quitting = false;
        //! A quit being agreed to or waiting for readiness: a second request is that same quit.
        bool m_quitRequested = false;
    };
} // namespace VqToolsFramework
