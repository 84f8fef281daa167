// Saved docking layouts from arbitrary bytes. The host keeps them in its
// settings, where they can be damaged or come from another version. Restoring
// any input must not crash, and whatever layout results must save again and
// restore from its own bytes.

#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/FancyDocking.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>

#include <QApplication>
#include <QByteArray>
#include <QLabel>

#include <cstdint>
#include <cstdlib>

namespace
{
    void quietMessages(QtMsgType, const QMessageLogContext&, const QString&)
    {
    }

    struct World
    {
        World()
        {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            qInstallMessageHandler(quietMessages);
            static int argc = 1;
            static char name[] = "DockLayoutStateFuzzer";
            static char* argv[] = { name, nullptr };
            application = new QApplication(argc, argv);
            mainWindow = new VqQtComponents::DockMainWindow;
            mainWindow->setCentralWidget(new QLabel("centre"));
            docking = new VqQtComponents::FancyDocking(mainWindow, "fuzz");
            for (const char* dockName : { "A", "B", "C" })
            {
                auto* dock = new VqQtComponents::StyledDockWidget(dockName, mainWindow);
                dock->setObjectName(dockName);
                dock->setWidget(new QLabel(dockName));
                mainWindow->addDockWidget(Qt::LeftDockWidgetArea, dock);
            }
            mainWindow->show();
        }
        QApplication* application;
        VqQtComponents::DockMainWindow* mainWindow;
        VqQtComponents::FancyDocking* docking;
    };

    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    world.docking->restoreState(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    settle();
    const QByteArray saved = world.docking->saveState();
    if (!saved.startsWith(QByteArray::fromHex("0000138D")))
    {
        std::abort();
    }
    world.docking->restoreState(saved);
    settle();
    return 0;
}
