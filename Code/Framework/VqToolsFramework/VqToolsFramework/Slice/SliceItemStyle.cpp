#include <VqToolsFramework/Slice/SliceItemStyle.h>

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        int GetSliceItemHeight() { return 16; }
        QSize GetSliceItemIconSize() { return QSize(20, 16); }
        const char* GetSliceItemIconPath() { return ":/PropertyEditor/Resources/slice_item.png"; }
        const char* GetSliceItemChangedIconPath() { return ":/PropertyEditor/Resources/Slice_Handle_Modified.svg"; }
        const char* GetSliceEntityIconPath() { return ":/PropertyEditor/Resources/Slice_Entity.svg"; }
        int GetSliceSelectFontSize() { return 10; }
        int GetSliceHierarchyMenuIdentationPerLevel() { return 5; }
        const char* GetLShapeIconPath() { return ":/PropertyEditor/Resources/l_shape.png"; }
        QSize GetLShapeIconSize() { return QSize(12, 16); }
        const char* GetWarningIconPath() { return ":/PropertyEditor/Resources/warning.png"; }
        QSize GetWarningIconSize() { return QSize(26, 25); }
        int GetWarningLabelMinimumWidth() { return 300; }
    } // namespace SliceUtilities
} // namespace VqToolsFramework
