#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>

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

        // Ends the application after the last test, while every Qt object that the tests made
        // on the way is still alive: at exit, Qt's own statics made after the application would
        // be gone before it, and its clean-up would touch them.
        class EditorHostEnvironment : public ::testing::Environment
        {
        public:
            void TearDown() override { application().reset(); }
        };

        // Registered before the test program's main runs the tests, as GoogleTest requires.
        const ::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new EditorHostEnvironment);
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
        }
        return *app;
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
