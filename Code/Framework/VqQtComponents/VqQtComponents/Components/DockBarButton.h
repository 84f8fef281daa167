#pragma once
// The kinds of window-decoration buttons a title bar shows, in the order they
// are given to TitleBar::setButtons.

namespace VqQtComponents
{
    namespace DockBarButton
    {
        enum WindowDecorationButton
        {
            CloseButton = 0,
            MaximizeButton = 1,
            MinimizeButton = 2,
            DividerButton = 3,
        };
    } // namespace DockBarButton
} // namespace VqQtComponents
