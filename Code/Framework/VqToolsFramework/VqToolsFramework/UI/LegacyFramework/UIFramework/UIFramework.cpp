#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFramework.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/MainWindowSavedState.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/QTickBusTicker.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFrameworkPreferences.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/VQQtApplication.h>
#include <VqToolsFramework/UI/UICore/QWidgetSavedState.h>

#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Debug/Trace.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/CommandLine.h>
#include <VqCore/UserSettings/UserSettings.h>

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <functional>

namespace VqToolsFramework
{
    namespace
    {
        constexpr VQ::u32 OpenAssetBrowserHotkey = 0xA15CEB44;

        template<class Request>
        bool AllAgree(Request request)
        {
            VQ::EBusReduceResult<bool, std::logical_and<bool>> result(true);
            LegacyFramework::CoreMessagesBus::BroadcastResult(result, request);
            return result.value;
        }

        VQ::ComponentApplication* RunningApplication()
        {
            VQ::ComponentApplication* application = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(application, &VQ::ComponentApplicationRequests::GetComponentApplication);
            return application;
        }

        //! The style sheet text of the file, up to its first NUL; empty with the file's error when it does not open.
        bool ReadStyleSheet(const QString& path, QString& styleSheet, QString& error)
        {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
            {
                error = file.errorString();
                return false;
            }
            const QByteArray bytes = file.readAll();
            styleSheet = QString::fromLatin1(bytes.constData(), static_cast<int>(qstrnlen(bytes.constData(), bytes.size())));
            return true;
        }
    } // namespace

    void Framework::Reflect(VQ::ReflectContext* context)
    {
        MainWindowSavedState::Reflect(context);
        QWidgetSavedState::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<Framework, VQ::Component>()->Version(1);
        }
    }

    Framework::Framework() = default;

    Framework::~Framework()
    {
        VQ::SystemTickBus::Handler::BusDisconnect();
        LegacyFramework::CoreMessagesBus::Handler::BusDisconnect();
        FrameworkMessagesBus::Handler::BusDisconnect();
        PreferencesClosing();
        StopTicker();
    }

    void Framework::Init()
    {
        // Qt allows one application object per process: a host that made its own keeps it.
        if (!QCoreApplication::instance())
        {
            m_application = new VQQtApplication();
        }
    }

    void Framework::Activate()
    {
        FrameworkMessagesBus::Handler::BusConnect();
        LegacyFramework::CoreMessagesBus::Handler::BusConnect();
    }

    void Framework::Deactivate()
    {
        // A quit waiting for everyone to be ready is dropped with the component: left listening to the tick, the
        // deactivated framework would go on to end the tool, and the agreed quit it still counted as under way
        // would turn away every quit asked for once it is active again.
        VQ::SystemTickBus::Handler::BusDisconnect();
        if (!m_quitting)
        {
            m_quitRequested = false;
        }
        LegacyFramework::CoreMessagesBus::Handler::BusDisconnect();
        FrameworkMessagesBus::Handler::BusDisconnect();
    }

    void Framework::ApplyStyleSheet()
    {
        auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!application)
        {
            return;
        }
        const char* executableFolder = LegacyFramework::appDir();
        const QString styleSheets = QDir(QString::fromUtf8(executableFolder ? executableFolder : "")).filePath(QStringLiteral("StyleSheets"));
        if (executableFolder && QDir(styleSheets).exists())
        {
            QDir::setSearchPaths(QStringLiteral("UI"), { styleSheets });
        }

        bool useDefault = true;
        VQ::CommandLine* commandLine = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(commandLine, &VQ::ComponentApplicationRequests::GetVqCommandLine);
        if (commandLine)
        {
            if (commandLine->HasSwitch("nostyle"))
            {
                useDefault = false;
            }
            if (commandLine->GetNumSwitchValues("forcestyle") > 0)
            {
                const QString forced = QStringLiteral("UI:%1.css").arg(QString::fromUtf8(commandLine->GetSwitchValue("forcestyle", 0).c_str()));
                QString styleSheet;
                QString error;
                // Only a plain file is a style: opening a FIFO of that name would wait for a writer before the tool
                // ever showed, and a device would be read without end.
                if (QFileInfo(forced).isFile() && ReadStyleSheet(forced, styleSheet, error))
                {
                    application->setStyleSheet(styleSheet);
                    useDefault = false;
                }
            }
        }

        if (useDefault && application->styleSheet().isEmpty())
        {
            InitToolsFrameworkResources();
            QDir::setSearchPaths(QStringLiteral("UI"), { QStringLiteral(":/StyleSheetImages") });
            QString styleSheet;
            QString error;
            if (ReadStyleSheet(QStringLiteral(":/styles/style_dark.qss"), styleSheet, error))
            {
                application->setStyleSheet(styleSheet);
            }
            else if (VQ::Debug::Trace::GetAssertVerbosityLevel() >= 3)
            {
                VQ_Printf("UIFramework", "\nError: %s\n", error.toUtf8().constData());
            }
        }
    }

    void Framework::Run()
    {
        // The tool has one loop. Asked from inside it, Qt would refuse a second one at once, and this run's ending would
        // take the ticker and the quit of the loop still running with it; after the quit, the tool's parts are torn
        // down and a new loop could never be quit again.
        if (m_running || m_quitting)
        {
            return;
        }
        QCoreApplication::setOrganizationName(QStringLiteral("Morva"));
        QCoreApplication::setApplicationName(QStringLiteral("Morva Studio"));
        if (LegacyFramework::IsGUIMode())
        {
            ApplyStyleSheet();
        }

        m_ticker = QTickBusTicker::SpinUp();
        connect(m_ticker, &QTickBusTicker::doTick, this, &Framework::performBusTick, Qt::QueuedConnection);
        QTimer::singleShot(0, this, &Framework::BootStrapRemainingSystems);

        FrameworkMessagesBus::Broadcast(&FrameworkMessages::RegisterHotkey,
            HotkeyDescription(OpenAssetBrowserHotkey, "Alt+Shift+O", "Open Asset Browser", "General", 1, HotkeyDescription::WindowScope));

        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
        {
            StopTicker();
            return;
        }
        application->installEventFilter(this);
        m_running = true;
        application->exec();
        m_running = false;
        application->removeEventFilter(this);

        if (m_ticker)
        {
            StopTicker();
            QCoreApplication::processEvents();
            if (VQ::ComponentApplication* componentApplication = RunningApplication())
            {
                componentApplication->Tick();
            }
        }
    }

    void Framework::StopTicker()
    {
        if (!m_ticker)
        {
            return;
        }
        m_ticker->cancel();
        delete m_ticker;
        m_ticker = nullptr;
    }

    void Framework::OnProjectSet(const char* projectName)
    {
        (void)projectName;
        QTimer::singleShot(0, this, &Framework::BootStrapRemainingSystems);
    }

    void Framework::BootStrapRemainingSystems()
    {
        LegacyFramework::CoreMessagesBus::Broadcast(&LegacyFramework::CoreMessages::BootStrapStageOne);
        LegacyFramework::CoreMessagesBus::Broadcast(&LegacyFramework::CoreMessages::BootStrapStageTwo);
    }

    void Framework::performBusTick()
    {
        if (m_inBusTick)
        {
            return;
        }
        m_inBusTick = true;
        VQ::ComponentApplication* application = RunningApplication();
        if (application && m_ticker)
        {
            VQ::SystemTickBus::ExecuteQueuedEvents();
            VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
            application->Tick();
        }
        m_inBusTick = false;
    }

    bool Framework::eventFilter(QObject* watched, QEvent* event)
    {
        if (event->type() == QEvent::ApplicationActivate)
        {
            LegacyFramework::CoreMessagesBus::Broadcast(&LegacyFramework::CoreMessages::ApplicationActivated);
        }
        else if (event->type() == QEvent::ApplicationDeactivate)
        {
            LegacyFramework::CoreMessagesBus::Broadcast(&LegacyFramework::CoreMessages::ApplicationDeactivated);
        }
        return QObject::eventFilter(watched, event);
    }

    void Framework::UserWantsToQuit()
    {
        QTimer::singleShot(0, this, &Framework::UserWantsToQuitProcess);
    }

    void Framework::OnMenuQuit()
    {
        UserWantsToQuit();
    }

    void Framework::UserWantsToQuitProcess()
    {
        // The question may run an event loop of its own, where a second request arrives; asked again, the user
        // would answer twice, and the first request would save the settings after the second had ended the tool.
        if (m_quitting || m_quitRequested)
        {
            return;
        }
        m_quitRequested = true;
        if (!AllAgree(&LegacyFramework::CoreMessages::CheckOkayToQuit))
        {
            m_quitRequested = false;
            return;
        }
        VQ::UserSettingsComponentRequestBus::Broadcast(&VQ::UserSettingsComponentRequests::Save);
        CheckForReadyToQuit();
    }

    void Framework::CheckForReadyToQuit()
    {
        // A second request, or the tick of a wait that a second request already ended, finds the phases run.
        if (m_quitting)
        {
            return;
        }
        if (!AllAgree(&LegacyFramework::CoreMessages::IsReadyToQuit))
        {
            VQ::SystemTickBus::Handler::BusConnect();
            return;
        }
        m_quitting = true;
        VQ::SystemTickBus::Handler::BusDisconnect();
        LegacyFramework::CoreMessagesBus::Broadcast(&LegacyFramework::CoreMessages::OnQuitPhaseOne);
        LegacyFramework::CoreMessagesBus::Broadcast(&LegacyFramework::CoreMessages::OnQuitPhaseTwo);
        if (VQ::ComponentApplication* application = RunningApplication())
        {
            application->Tick();
        }
        StopTicker();
        // Outside Run's loop a quit would make every later event loop of the process, a modal
        // dialog's among them, return at once; there is no loop of ours to end then.
        if (m_running)
        {
            QCoreApplication::quit();
        }
    }

    void Framework::OnSystemTick()
    {
        VQ::SystemTickBus::Handler::BusDisconnect();
        CheckForReadyToQuit();
    }

    void Framework::AddComponentInfo(MainWindowDescription desc)
    {
        m_mainWindows.push_front(desc);
    }

    void Framework::GetComponentsInfo(VQStd::list<MainWindowDescription>& desc)
    {
        desc = m_mainWindows;
    }

    void Framework::RequestMainWindowClose(VQ::Uuid id)
    {
        m_censusCount = 0;
        LegacyFramework::CoreMessagesBus::Broadcast(&LegacyFramework::CoreMessages::ApplicationCensus);
        if (m_censusCount < 2)
        {
            UserWantsToQuit();
            return;
        }
        LegacyFramework::CoreMessagesBus::Broadcast(&LegacyFramework::CoreMessages::CloseMainWindow, id);
    }

    void Framework::ApplicationCensusReply(bool isOpen)
    {
        if (isOpen)
        {
            ++m_censusCount;
        }
    }

    void Framework::OnShowWindowTriggered(QAction* action)
    {
        if (!action || !action->data().isValid())
        {
            return;
        }
        const QByteArray text = action->data().toString().toUtf8();
        LegacyFramework::CoreMessagesBus::Broadcast(
            &LegacyFramework::CoreMessages::ShowMainWindow, VQ::Uuid::CreateString(std::string_view(text.constData(), static_cast<size_t>(text.size()))));
    }
} // namespace VqToolsFramework
