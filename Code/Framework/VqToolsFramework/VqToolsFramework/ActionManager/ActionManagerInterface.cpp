#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>

namespace VqToolsFramework
{
    ActionProperties::~ActionProperties() = default;
} // namespace VqToolsFramework
