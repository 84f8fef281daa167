/*
 * Names the application and prepares Qt's paths once the QApplication base is constructed; the
 * scaling set-up is static because it has to run earlier.
 */
#include <VqQtComponents/Components/Application/VqQtApplication.h>

#include <VqQtComponents/Components/Utilities/WindowUtilities.h>

namespace VqQtComponents
{
    VqQtApplication::VqQtApplication(int& argc, char** argv)
        : QApplication(argc, argv)
    {
        setOrganizationName(QStringLiteral("Morva"));
        setApplicationName(QStringLiteral("Morva Tools Application"));
        PrepareQtPaths();
    }

    void VqQtApplication::InitializeDpiScaling()
    {
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
        // PassThrough keeps fractional factors: a screen at 150 % is scaled by 1.5 instead of a
        // rounded 2.
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
        Utilities::HandleDpiAwareness(Utilities::DpiAwareness::PerScreenDpiAware);
    }
} // namespace VqQtComponents
