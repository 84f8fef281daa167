#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QStyleFactory>

#include <cstdlib>
#include <memory>

namespace VqTest
{
    namespace
    {
        // QApplication keeps references to argc and argv for its whole life.
        int s_argc = 1;
        char s_programName[] = "VqEditorTests";
        char* s_argv[] = { s_programName, nullptr };

        std::unique_ptr<QApplication> MakeApplication()
        {
            // An explicit choice of the caller's environment wins, so a test run can be
            // watched on a real display (QT_QPA_PLATFORM=xcb).
            ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
            QStandardPaths::setTestModeEnabled(true);
            QLocale::setDefault(QLocale::c());
            auto application = std::make_unique<QApplication>(s_argc, s_argv);
            QApplication::setStyle(QStyleFactory::create("Fusion"));
            return application;
        }
    } // namespace

    QApplication& EditorApplication()
    {
        // Kept until the process ends and never destroyed: destroying it from an exit
        // handler runs Qt's clean-up routines after the statics they use are gone.
        static QApplication* const s_application = MakeApplication().release();
        return *s_application;
    }
} // namespace VqTest
