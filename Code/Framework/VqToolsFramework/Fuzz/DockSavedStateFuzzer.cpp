// Saved main-window states walked for the dock widgets they name. The states come
// from the user's settings, where they can be damaged or written by another
// version: no input may crash, hang, or report success with a name read past its end.

#include <VqToolsFramework/UI/Docking/DockWidgetUtils.h>

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace
{
    void quietMessages(QtMsgType, const QMessageLogContext&, const QString&)
    {
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(quietMessages), true);
    (void)quiet;
    const QByteArray state(reinterpret_cast<const char*>(data), int(size));
    QStringList names;
    const bool walked = VqToolsFramework::DockWidgetUtils::processSavedState(state, names);
    // Each name costs at least a marker, a length and a flags byte.
    if (walked && names.size() * 6 > state.size())
    {
        std::abort();
    }
    return 0;
}
