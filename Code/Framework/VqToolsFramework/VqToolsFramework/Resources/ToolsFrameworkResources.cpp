#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>

#include <VqQtComponents/Components/Style.h>

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitToolsFrameworkImages()
{
    Q_INIT_RESOURCE(ToolsFrameworkImages);
}

namespace VqToolsFramework
{
    void InitToolsFrameworkResources()
    {
        static const bool initialised = (InitToolsFrameworkImages(), VqQtComponents::Style::initializeResources(), true);
        (void)initialised;
    }
} // namespace VqToolsFramework
