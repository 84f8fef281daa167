#pragma once
// The style module of tool bars: item spacing by appearance class ("MainToolBar",
// "DefaultSpacing" or neither) and icon-size classes. Class-level functions the
// style calls with the configuration it read from "ToolBarConfig.ini"; a hook
// answers -1 for widgets that are not tool bars.

#include <QSettings>

class QStyle;
class QStyleOption;
class QToolBar;
class QToolButton;
class QWidget;

namespace VqQtComponents
{
    class ToolBar
    {
    public:
        struct Config
        {
            int primaryItemSpacing;
            int secondaryItemSpacing;
            int defaultSpacing;
        };
        enum class ToolBarIconSize
        {
            IconNormal = 0,
            IconLarge = 1,
        };

        static void addMainToolBarStyle(QToolBar* toolBar);
        //! Exactly one of the classes "IconNormal" and "IconLarge", and the icon size that goes with it.
        static void setToolBarIconSize(QToolBar* toolBar, ToolBarIconSize size);
        //! The extension button QToolBar makes for items that do not fit; null when there is none.
        static QToolButton* getToolBarExpansionButton(QToolBar* toolBar);

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static bool polish(QStyle* style, QWidget* widget, const Config& config);
        static int itemSpacing(const QStyle* style, const QStyleOption* option, const QWidget* widget, const Config& config);
    };
} // namespace VqQtComponents
