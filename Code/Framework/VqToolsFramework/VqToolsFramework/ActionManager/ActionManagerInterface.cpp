/*
 * Holds the destructors of the two property classes that registration calls take.
 */
#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>

namespace VqToolsFramework
{
    ActionProperties::~ActionProperties() = default;
    WidgetActionProperties::~WidgetActionProperties() = default;
} // namespace VqToolsFramework
