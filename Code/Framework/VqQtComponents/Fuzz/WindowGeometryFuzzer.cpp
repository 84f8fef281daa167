// Stored window geometry from arbitrary bytes, as a settings file on disk may hold it:
// restoring must either refuse the value or restore a window whose guest fills the
// frame inside the decoration; it must never crash or leave the window full screen.

#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <QApplication>
#include <QByteArray>
#include <QSettings>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace
{
    void quietMessages(QtMsgType, const QMessageLogContext&, const QString&)
    {
    }

    // Settings kept in memory, so that every input starts from the same empty store.
    bool readNothing(QIODevice&, QSettings::SettingsMap&)
    {
        return true;
    }

    bool writeNothing(QIODevice&, const QSettings::SettingsMap&)
    {
        return true;
    }

    QApplication& application()
    {
        static int argc = 1;
        static char name[] = "VqWindowGeometryFuzzer";
        static char* argv[] = { name, nullptr };
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(quietMessages);
        // Never destroyed: tearing Qt down from the exit handlers runs after its thread storage is gone.
        static QApplication* app = new QApplication(argc, argv);
        return *app;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    application();
    static const QSettings::Format memory = QSettings::registerFormat(QStringLiteral("fuzz"), readNothing, writeNothing);

    QSettings settings(memory, QSettings::UserScope, QStringLiteral("Vq"), QStringLiteral("WindowGeometryFuzzer"));
    settings.setValue(QStringLiteral("geometry"), QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));

    VqQtComponents::WindowDecorationWrapper wrapper;
    auto* guest = new QWidget;
    wrapper.setGuest(guest);
    wrapper.enableSaveRestoreGeometry(&settings, QStringLiteral("geometry"), false);
    if (wrapper.restoreGeometryFromSettings())
    {
        if (wrapper.windowState() & Qt::WindowFullScreen)
        {
            std::abort();
        }
        const QMargins margins = wrapper.margins();
        if (guest->geometry() != wrapper.rect().marginsRemoved(margins))
        {
            std::abort();
        }
    }
    wrapper.hide();
    return 0;
}
