/*
 * Hands out the fixed pixel sizes, the font size and the Qt resource paths that slice rows are
 * drawn with; it keeps no state, and the returned paths are string literals, so a caller may hold
 * them for as long as it likes.
 */
#include <VqToolsFramework/Slice/SliceItemStyle.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>

// The pictures are registered when their paths are first asked for, as the callers load them at once.
namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        int GetSliceItemHeight() { return 16; }
        QSize GetSliceItemIconSize() { return QSize(20, 16); }
        const char* GetSliceItemIconPath() { InitToolsFrameworkResources(); return ":/PropertyEditor/Resources/slice_item.png"; }
        const char* GetSliceItemChangedIconPath() { InitToolsFrameworkResources(); return ":/PropertyEditor/Resources/Slice_Handle_Modified.svg"; }
        const char* GetSliceEntityIconPath() { InitToolsFrameworkResources(); return ":/PropertyEditor/Resources/Slice_Entity.svg"; }
        int GetSliceSelectFontSize() { return 10; }
        // In pixels, added once per row shown: the first row of a slice menu starts at 0, the
        // second at 5 and the third at 10.
        int GetSliceHierarchyMenuIdentationPerLevel() { return 5; }
        const char* GetLShapeIconPath() { InitToolsFrameworkResources(); return ":/PropertyEditor/Resources/l_shape.png"; }
        QSize GetLShapeIconSize() { return QSize(12, 16); }
        const char* GetWarningIconPath() { return ":/PropertyEditor/Resources/warning.png"; }
        QSize GetWarningIconSize() { return QSize(26, 25); }
        int GetWarningLabelMinimumWidth() { return 300; }
    } // namespace SliceUtilities
} // namespace VqToolsFramework
