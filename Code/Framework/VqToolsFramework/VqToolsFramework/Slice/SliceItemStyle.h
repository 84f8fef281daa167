#pragma once
// The icons, sizes and fonts of slice rows. Every view that draws a slice row
// (the slice menus, the push dialog, the relationship panel) takes them from
// here, so that the rows look alike wherever they appear.

#include <QSize>

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        int GetSliceItemHeight();
        QSize GetSliceItemIconSize();
        const char* GetSliceItemIconPath();
        const char* GetSliceItemChangedIconPath();
        const char* GetSliceEntityIconPath();
        int GetSliceSelectFontSize();
        int GetSliceHierarchyMenuIdentationPerLevel();
        const char* GetLShapeIconPath();
        QSize GetLShapeIconSize();
        const char* GetWarningIconPath();
        QSize GetWarningIconSize();
        int GetWarningLabelMinimumWidth();
    } // namespace SliceUtilities
} // namespace VqToolsFramework
