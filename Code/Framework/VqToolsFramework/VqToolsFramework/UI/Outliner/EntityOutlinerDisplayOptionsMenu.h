#pragma once
// The drop-down of the outliner's display-options button: the sort mode (one of
// three, exclusive) and the two conveniences. It keeps no state besides its
// actions; the outliner widget keeps the current mode and options.

#include <VqToolsFramework/UI/Outliner/EntityOutlinerDisplayOptions.h>

#include <QMenu>

namespace VqToolsFramework::EntityOutliner
{
    class DisplayOptionsMenu : public QMenu
    {
        Q_OBJECT

    public:
        explicit DisplayOptionsMenu(QWidget* parent = nullptr);

    Q_SIGNALS:
        void OnSortModeChanged(VqToolsFramework::EntityOutliner::DisplaySortMode sortMode);
        void OnOptionToggled(VqToolsFramework::EntityOutliner::DisplayOption option, bool enabled);
    };
} // namespace VqToolsFramework::EntityOutliner

Q_DECLARE_METATYPE(VqToolsFramework::EntityOutliner::DisplaySortMode)
Q_DECLARE_METATYPE(VqToolsFramework::EntityOutliner::DisplayOption)
