#include <Editor/EditorTestHost.h>

#include <VqToolsFramework/UI/QtMainLoopQueue.h>

#include <VqCore/Component/TickBus.h>

#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBasicTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace VqTest
{
    namespace
    {
        // QApplication keeps references to argc and argv for its whole life.
        int s_argc = 1;
        char s_programName[] = "VqEditorTests";
        char* s_argv[] = { s_programName, nullptr };

        // ctest runs test programs side by side, and tests that keep user settings (palettes,
        // saved states) remove them in their set-up and tear-down: each process gets a settings
        // folder of its own, so one program's clean-up never changes what another reads.
        void UseSettingsOfThisProcessOnly()
        {
            static QTemporaryDir s_settings(QDir::tempPath() + "/vq-editor-settings-XXXXXX");
            if (s_settings.isValid())
            {
                QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, s_settings.path());
                QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, s_settings.path());
            }
        }

        std::unique_ptr<QApplication>& application()
        {
            static std::unique_ptr<QApplication> s_application;
            return s_application;
        }

        // Qt's animations (a line edit's clear button fades in and out over 160 ms) often
        // have no parent and delete themselves when they stop: one still running when the
        // program ends stays behind as a leak. This clock drives them the way Qt's own does,
        // a tick every 16 ms, but says whether any animation still runs, so that the end of
        // the program can let them finish (their widgets are gone by then, so each stops at
        // its next tick) instead of guessing a time.
        class AnimationClock : public QAnimationDriver
        {
        public:
            //! Lets the running animations stop and delete themselves; false if some still run after the time limit.
            bool Settle(int limitMs)
            {
                // An animation started last has only asked for the clock, through queued calls
                // that post further queued calls: the clock is known to be idle only once no
                // event is pending either.
                QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
                QElapsedTimer elapsed;
                elapsed.start();
                while ((isRunning() || dispatcher->hasPendingEvents()) && elapsed.elapsed() < limitMs)
                {
                    // A running clock ticks, so there is always a next event to wait for.
                    QCoreApplication::processEvents(isRunning() ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !isRunning();
            }

        protected:
            void start() override
            {
                QAnimationDriver::start();
                m_tick.start(16, Qt::PreciseTimer, this);
            }

            void stop() override
            {
                m_tick.stop();
                QAnimationDriver::stop();
            }

            void timerEvent(QTimerEvent* event) override
            {
                if (event->timerId() == m_tick.timerId())
                {
                    advance();
                }
            }

        private:
            QBasicTimer m_tick;
        };

        // The tools' calls after the current event run from this application's event loop, as in the editor.
        std::unique_ptr<VqToolsFramework::QtMainLoopQueue>& mainLoopQueue()
        {
            static std::unique_ptr<VqToolsFramework::QtMainLoopQueue> s_queue;
            return s_queue;
        }

        std::unique_ptr<AnimationClock>& animationClock()
        {
            static std::unique_ptr<AnimationClock> s_clock;
            return s_clock;
        }

        // Ends the application after the last test, while every Qt object that the tests made
        // on the way is still alive: at exit, Qt's own statics made after the application would
        // be gone before it, and its clean-up would touch them.
        class EditorHostEnvironment : public ::testing::Environment
        {
        public:
            void TearDown() override
            {
                if (!EndEditorApplication())
                {
                    ADD_FAILURE() << "Qt animations still run five seconds after the last test";
                }
            }
        };

        // Registered before the test program's main runs the tests, as GoogleTest requires.
        const ::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new EditorHostEnvironment);

        // Each test starts with the tick buses queuing calls, as in a running editor: an application
        // that an earlier test of the same process destroyed closes these process-wide queues, and a
        // test waiting for a queued call would then wait for ever.
        class TickQueuesOpenAtEachTest : public ::testing::EmptyTestEventListener
        {
        public:
            void OnTestStart(const ::testing::TestInfo&) override
            {
                VQ::TickBus::AllowFunctionQueuing(true);
                VQ::SystemTickBus::AllowFunctionQueuing(true);
            }
        };
        const bool s_tickQueuesOpen = (::testing::UnitTest::GetInstance()->listeners().Append(new TickQueuesOpenAtEachTest), true);
    } // namespace

    QApplication& EditorApplication()
    {
        std::unique_ptr<QApplication>& app = application();
        if (!app)
        {
            // An explicit choice of the caller's environment wins, so a test run can be
            // watched on a real display (QT_QPA_PLATFORM=xcb).
            ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
            QStandardPaths::setTestModeEnabled(true);
            UseSettingsOfThisProcessOnly();
            QLocale::setDefault(QLocale::c());
            app = std::make_unique<QApplication>(s_argc, s_argv);
            QApplication::setStyle(QStyleFactory::create("Fusion"));
            animationClock() = std::make_unique<AnimationClock>();
            animationClock()->install();
            mainLoopQueue() = std::make_unique<VqToolsFramework::QtMainLoopQueue>();
        }
        return *app;
    }

    bool EndEditorApplication()
    {
        bool settled = true;
        if (std::unique_ptr<AnimationClock>& clock = animationClock())
        {
            settled = clock->Settle(5000);
            clock->uninstall();
            clock.reset();
        }
        mainLoopQueue().reset();
        application().reset();
        return settled;
    }

    QString PicturesFolder()
    {
        // GoogleTest keeps the program's arguments as they were given, its own flags included.
        const std::vector<std::string> arguments = ::testing::internal::GetArgvs();
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        {
            if (arguments[i] == "--write-pictures")
            {
                return QString::fromStdString(arguments[i + 1]);
            }
        }
        return QString();
    }
} // namespace VqTest
