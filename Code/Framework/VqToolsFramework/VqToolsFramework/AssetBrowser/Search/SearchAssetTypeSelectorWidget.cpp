/*
 * Fills the menu once, in the constructor, from the asset type handlers connected at that moment,
 * and pairs each check box with a group filter kept for later clicks. A click adds that filter to
 * the shared composite or takes it out, while the clear entry at the top of the menu empties the
 * composite in one go. Both paths end by refreshing the clear entry. The composite announces a
 * change while the call that made it is still running, so both work on local copies and look
 * whether the selector still exists before using it again.
 */
#include <VqToolsFramework/AssetBrowser/Search/SearchAssetTypeSelectorWidget.h>

#include <VqToolsFramework/AssetBrowser/Search/FilterByWidget.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QWidgetAction>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        QString GroupOf(VQ::AssetTypeInfo* handler)
        {
            // A handler may give a null group name; it is read as an empty one, so callers can
            // compare names without a check.
            const char* group = handler->GetGroup();
            return QString::fromUtf8(group ? group : "");
        }
    } // namespace

    void SearchAssetTypeSelectorWidgetClass::setupUi(QWidget* widget)
    {
        // A name the owner has already given the widget is kept.
        if (widget->objectName().isEmpty())
        {
            widget->setObjectName(QStringLiteral("SearchAssetTypeSelectorWidgetClass"));
        }
        widget->resize(94, 25);
        widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        widget->setMinimumSize(32, 25);
        horizontalLayout = new QHBoxLayout(widget);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        m_showSelectionButton = new QPushButton(widget);
        m_showSelectionButton->setObjectName(QStringLiteral("m_showSelectionButton"));
        m_showSelectionButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_showSelectionButton->setMinimumSize(32, 25);
        m_showSelectionButton->setMaximumSize(32, 25);
        m_showSelectionButton->setLayoutDirection(Qt::RightToLeft);
        // Qt draws an arrow on a button that has a menu; it is taken away because the 25 pixel
        // icon nearly fills the 32 pixel button.
        m_showSelectionButton->setStyleSheet(QStringLiteral("QPushButton::menu-indicator { image: none; }"));
        QIcon icon;
        icon.addFile(QStringLiteral(":/stylesheet/img/filter.svg"), QSize(), QIcon::Normal, QIcon::Off);
        m_showSelectionButton->setIcon(icon);
        m_showSelectionButton->setIconSize(QSize(25, 21));
        m_showSelectionButton->setFlat(true);
        // Inside a dialog a push button is auto-default unless told otherwise, and Enter could
        // then open this menu.
        m_showSelectionButton->setAutoDefault(false);
        m_showSelectionButton->setDefault(false);
        m_showSelectionButton->setText(QString());
        m_showSelectionButton->setStatusTip(QString());
        horizontalLayout->addWidget(m_showSelectionButton);
        widget->setWindowTitle(QCoreApplication::translate("SearchAssetTypeSelectorWidgetClass", "Form"));
    }

    SearchAssetTypeSelectorWidget::SearchAssetTypeSelectorWidget(QWidget* parent)
        : QWidget(parent)
        , m_ui(new SearchAssetTypeSelectorWidgetClass())
        , m_filter(QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::OR))
    {
        m_ui->setupUi(this);
        m_filter->SetTag(QStringLiteral("AssetTypes"));
        m_filter->SetFilterPropagation(AssetBrowserEntryFilter::Down);

        auto* menu = new QMenu(this);
        // Has to run before any box is added: it puts the clear entry on top and creates
        // m_filterByWidget, which UpdateFilterByWidget uses without a null check.
        AddAllAction(menu);

        QStringList groups;
        VQ::AssetTypeInfoBus::EnumerateHandlers([&](VQ::AssetTypeInfo* handler) {
            const QString group = GroupOf(handler);
            // A box lists the types of its group whatever their case: a name differing only in case would be a copy.
            if (!groups.contains(group, Qt::CaseInsensitive))
            {
                groups.append(group);
            }
            return true;
        });
        // With the groups "Texture", "other", "Material" and "Hidden" the sorted list is Hidden,
        // Material, other, Texture. The loop adds boxes for Material and Texture, and the call
        // after it adds "Other", which also takes the types filed under "other".
        std::sort(groups.begin(), groups.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const QString& group : groups)
        {
            // "Other" comes last in any case, and its box takes every spelling of the name.
            if (group.compare(QLatin1String("Other"), Qt::CaseInsensitive) != 0 && group != QLatin1String("Hidden"))
            {
                AddAssetTypeGroup(menu, group);
            }
        }
        AddAssetTypeGroup(menu, QStringLiteral("Other"));

        menu->setLayoutDirection(Qt::LeftToRight);
        menu->setStyleSheet(QStringLiteral("border: none; background-color: #333333;"));
        // The button does not take ownership of the menu; the menu goes with this widget, its
        // parent.
        m_ui->m_showSelectionButton->setMenu(menu);
    }

    SearchAssetTypeSelectorWidget::~SearchAssetTypeSelectorWidget()
    {
        // Frees only the struct of pointers. The layout and the button belong to this widget and
        // are destroyed by Qt afterwards.
        delete m_ui;
    }

    void SearchAssetTypeSelectorWidget::AddAllAction(QMenu* menu)
    {
        // The action takes ownership of the widget set on it, and the menu owns the action, so
        // neither is deleted by hand.
        m_filterByWidget = new FilterByWidget(menu);
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(m_filterByWidget);
        menu->addAction(action);
        connect(m_filterByWidget, &FilterByWidget::ClearSignal, this, &SearchAssetTypeSelectorWidget::ClearAll);
        menu->addSeparator();
    }

    void SearchAssetTypeSelectorWidget::AddAssetTypeGroup(QMenu* menu, const QString& group)
    {
        bool hasType = false;
        VQ::AssetTypeInfoBus::EnumerateHandlers([&](VQ::AssetTypeInfo* handler) {
            // hasType is overwritten for each handler, so the enumeration must stop at the first
            // match; a later handler of another group would reset it to false.
            hasType = GroupOf(handler).compare(group, Qt::CaseInsensitive) == 0;
            return !hasType;
        });
        if (!hasType)
        {
            return;
        }
        auto* box = new QCheckBox(group, menu);
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(box);
        menu->addAction(action);
        m_assetTypeCheckboxes.push_back(box);

        auto groupFilter = QSharedPointer<AssetGroupFilter>::create();
        groupFilter->SetAssetGroup(group);
        // The same filter object is needed to take the group out again when the box is unticked,
        // so it is kept here even while it is not in the composite.
        m_actionFiltersMapping[box] = groupFilter;

        // Listens to clicked, which only the user's action emits. The setChecked calls in ClearAll
        // do not come through here, so clearing does not remove the filters one by one.
        connect(box, &QCheckBox::clicked, this, [this, box](bool checked) {
            // The composite tells its listeners at once, and one of them may close the panel that holds this
            // selector: the change is made through copies, and the selector is only touched while it is there.
            const QPointer<const SearchAssetTypeSelectorWidget> alive(this);
            const QSharedPointer<CompositeFilter> composite = m_filter;
            const FilterConstType filter = m_actionFiltersMapping[box];
            if (checked)
            {
                composite->AddFilter(filter);
            }
            else
            {
                composite->RemoveFilter(filter);
            }
            if (alive)
            {
                UpdateFilterByWidget();
            }
        });
    }

    void SearchAssetTypeSelectorWidget::ClearAll() const
    {
        for (QCheckBox* box : m_assetTypeCheckboxes)
        {
            // All boxes are unticked before the composite changes, so a listener woken by the
            // change already finds them in their final state.
            box->setChecked(false);
        }
        // As for a tick: a listener woken by the emptied composite may close this selector.
        const QPointer<const SearchAssetTypeSelectorWidget> alive(this);
        const QSharedPointer<CompositeFilter> composite = m_filter;
        composite->RemoveAllFilters();
        composite->SetEmptyResult(true);
        if (alive)
        {
            UpdateFilterByWidget();
        }
    }

    void SearchAssetTypeSelectorWidget::UpdateFilterByWidget() const
    {
        // Without any boxes this is false, and the clear button is toggled off.
        const bool anyTicked = std::any_of(m_assetTypeCheckboxes.begin(), m_assetTypeCheckboxes.end(), [](QCheckBox* box) { return box->isChecked(); });
        m_filterByWidget->ToggleClearButton(anyTicked);
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_SearchAssetTypeSelectorWidget.cpp"
