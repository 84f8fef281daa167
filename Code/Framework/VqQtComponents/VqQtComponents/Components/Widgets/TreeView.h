#pragma once
// The style module of tree views: the framework's indentation for every tree
// view (a QTreeView that is not a TableView), and on views whose dynamic
// property "BranchLinesEnabled" is true, thin connector lines from parents to
// children with the expand arrow moved one indentation to the right. The style
// holds the configuration read from "TreeViewConfig.ini" and calls these hooks.
// One watcher object serves the process while any style exists: it repolishes a
// tree view whose dynamic properties change, so the switch shows at once.

#include <VqQtComponents/Components/Widgets/ScrollBar.h>

#include <QColor>
#include <QSettings>

class QPainter;
class QStyle;
class QStyleOption;
class QTreeView;
class QWidget;

namespace VqQtComponents
{
    class TreeView
    {
    public:
        struct Config
        {
            int branchLineWidth;
            QColor branchLineColor;
        };

        static bool isBranchLinesEnabled(const QTreeView* view);
        static void setBranchLinesEnabled(QTreeView* view, bool enabled);

        //! Counted: the watcher lives from the first initialisation to the last uninitialisation.
        static void initializeWatcher();
        static void uninitializeWatcher();
        static bool isWatcherAlive();

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();

        //! The framework's scroll bars, indentation 20 and the watcher for tree views; false for
        //! other widgets. The style stops at the first hook that handles a widget, so the scroll
        //! bars of a tree view are this hook's to polish.
        static bool polish(Style* style, QWidget* widget, const ScrollBar::Config& scrollBarConfig, const Config& config);
        static bool unpolish(Style* style, QWidget* widget, const ScrollBar::Config& scrollBarConfig, const Config& config);
        //! The branch indicator (arrow one indentation right on views with branch lines) and
        //! the connector lines, for tree views with a BranchDelegate; false otherwise.
        static bool drawBranchIndicator(const QStyle* style, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget, const Config& config);
    };
} // namespace VqQtComponents
