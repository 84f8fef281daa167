#include <VqToolsFramework/UI/Outliner/OutlinerResources.h>

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitOutlinerImages()
{
    Q_INIT_RESOURCE(OutlinerImages);
    Q_INIT_RESOURCE(EntityOutliner);
    Q_INIT_RESOURCE(EntityImages);
}

namespace VqToolsFramework
{
    void InitOutlinerResources()
    {
        static const bool initialised = (InitOutlinerImages(), true);
        (void)initialised;
    }
} // namespace VqToolsFramework
