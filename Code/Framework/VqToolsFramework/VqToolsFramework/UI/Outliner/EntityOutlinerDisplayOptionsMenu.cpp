/*
 * Builds the drop-down once, in its constructor: three checkable sort actions in an exclusive
 * group, then two independent check actions. The defaults are ticked before the signals are
 * connected, so building the menu emits nothing. Later a user's choice goes out as one of two
 * signals; for a sort, the enum value is recovered from the number stored in the action's data.
 */
#include <VqToolsFramework/UI/Outliner/EntityOutlinerDisplayOptionsMenu.h>

#include <VqToolsFramework/UI/Outliner/OutlinerResources.h>

#include <QActionGroup>

namespace VqToolsFramework::EntityOutliner
{
    DisplayOptionsMenu::DisplayOptionsMenu(QWidget* parent)
        : QMenu(parent)
    {
        InitOutlinerResources();
        // The comma expression runs both registrations while a function-local static is set up, so
        // they happen once, for the first menu built.
        static const bool registered = (qRegisterMetaType<DisplaySortMode>("EntityOutliner::DisplaySortMode"),
                                        qRegisterMetaType<DisplayOption>("EntityOutliner::DisplayOption"), true);
        (void)registered;

        struct Sort
        {
            const char* m_icon;
            const char* m_text;
            DisplaySortMode m_mode;
        };
        const Sort sorts[] = {
            { ":/Outliner/sort_manually.svg", QT_TR_NOOP("Sort: Manually"), DisplaySortMode::Manually },
            { ":/Outliner/sort_a_to_z.svg", QT_TR_NOOP("Sort: A to Z"), DisplaySortMode::AtoZ },
            { ":/Outliner/sort_z_to_a.svg", QT_TR_NOOP("Sort: Z to A"), DisplaySortMode::ZtoA },
        };
        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        QAction* manually = nullptr;
        for (const Sort& sort : sorts)
        {
            QAction* action = addAction(QIcon(sort.m_icon), tr(sort.m_text));
            action->setData(static_cast<int>(sort.m_mode));
            action->setCheckable(true);
            group->addAction(action);
            // Keeps the first action of the loop, so the manual entry must stay first in the table
            // to remain the default.
            manually = manually ? manually : action;
        }
        addSeparator();
        QAction* autoScroll = addAction(tr("Scroll to Selected"));
        autoScroll->setCheckable(true);
        QAction* autoExpand = addAction(tr("Expand Selected"));
        autoExpand->setCheckable(true);

        manually->setChecked(true);
        autoScroll->setChecked(true);
        autoExpand->setChecked(true);

        // triggered answers the user's activation, not setChecked, and picking the mode that is
        // already ticked emits the signal again. toggled, below, also fires when code changes the
        // check.
        connect(group, &QActionGroup::triggered, this,
            [this](QAction* action) { emit OnSortModeChanged(static_cast<DisplaySortMode>(static_cast<std::uint8_t>(action->data().toInt()))); });
        connect(autoScroll, &QAction::toggled, this, [this](bool enabled) { emit OnOptionToggled(DisplayOption::AutoScroll, enabled); });
        connect(autoExpand, &QAction::toggled, this, [this](bool enabled) { emit OnOptionToggled(DisplayOption::AutoExpand, enabled); });
    }
} // namespace VqToolsFramework::EntityOutliner
