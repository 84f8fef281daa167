/*
 * Runs a search bar whose two inputs, typed text and type filters, are kept as state here and
 * reported to listeners through TextFilterChanged and TypeFilterChanged. Text passes from the line
 * edit through OnTextChanged, with an optional wait on the input timer, to UpdateTextFilter. Type
 * filters go through SetFilterStateByIndex, which keeps the filter list, the map of tags and the
 * layouts in step. Tags sit in a flow layout inside the widget or, in favourites mode, in a button
 * layout that can live in a host's container and vanish with it. Listeners may delete the widget
 * during a signal, so signals come last or are followed by a check.
 */
#include <VqQtComponents/Components/Search/FilteredSearchWidget.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>

#include <VqQtComponents/Components/Search/FilterTags.h>
#include <VqQtComponents/Components/Search/FilteredSearchItemDelegate.h>
#include <VqQtComponents/Components/Widgets/FlowLayout.h>
#include <VqQtComponents/Components/Search/SearchTypeSelector.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace VqQtComponents
{
    namespace
    {
        // Used by createCriteriaButton for a filter whose iconPath is empty.
        const QString DefaultFilterIcon = QStringLiteral(":/stylesheet/img/filter.svg");

        // Changes the stretch and leaves the rest of the size policy as it was.
        void setHorizontalStretch(QWidget* widget, int stretch)
        {
            // sizePolicy() returns a copy, so the changed policy has to be set back on the widget
            // to take effect.
            QSizePolicy policy = widget->sizePolicy();
            policy.setHorizontalStretch(stretch);
            widget->setSizePolicy(policy);
        }

        // Lets a tag shrink below its size hint but not grow beyond it, so the expanding spacer at
        // the end of the button row takes the spare width and the tags stay packed together.
        void makeMaximumByFixed(QWidget* widget)
        {
            widget->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        }
    } // namespace

    // The steps depend on their order: CreateTextFilterButton needs the flow layout, and
    // SetupContainerLayout needs both the container and the filter row that buildForm makes. With
    // customTypeSelector true no selector is made here, and the type button has no menu until
    // SetupOwnSelector is called with one.
    FilteredSearchWidget::FilteredSearchWidget(QWidget* parent, bool customTypeSelector)
        : QFrame(parent)
    {
        // Queued connections look an argument type up by the name written in the signal's
        // signature, so the list is registered both with and without its namespace. The static
        // makes this happen once, however many widgets are built.
        static const bool registered = [] {
            qRegisterMetaType<SearchTypeFilterList>("SearchTypeFilterList");
            qRegisterMetaType<SearchTypeFilterList>("VqQtComponents::SearchTypeFilterList");
            return true;
        }();
        (void)registered;

        m_flowLayout = new FlowLayout(-1, -1, -1);
        m_buttonLayout = new QHBoxLayout;
        buildForm();
        // buildForm gives the label a text; it is dropped here, and the label stays hidden until
        // setLabelText receives a non-empty one.
        m_label->clear();
        m_label->hide();
        // Found by object name, so this must run after buildForm, and the name there must stay the
        // same: the row is used later without a null check.
        m_filteredParent = findChild<QFrame*>(QStringLiteral("filteredParent"));
        m_container = m_filteredLayoutFrame;

        CreateTextFilterButton();
        SetupContainerLayout();

        // AddTypeFilter shows the button again once there is something to choose.
        m_typeButton->hide();
        // textFilterFillsWidthChanged fires on a change alone, so the initial value has to be
        // applied by hand.
        UpdateTextFilterWidth();
        m_textSearch->setContextMenuPolicy(Qt::CustomContextMenu);

        // The text is applied from inside the field's own key press, and whoever hears it may close the panel this
        // search sits in: the field outlives the widget until the key press is done with it.
        connect(m_textSearch, &QLineEdit::textChanged, this,
            [this](const QString& text) { ClosedInCall::run(this, m_textSearch, [this, &text] { OnTextChanged(text); }); });
        connect(m_textSearch, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (text.isEmpty())
            {
                ClosedInCall::run(this, m_textSearch, [this] { UpdateTextFilter(); });
            }
        });
        // Return applies the text at once, even while the input timer is still waiting.
        connect(m_textSearch, &QLineEdit::returnPressed, this,
            [this] { ClosedInCall::run(this, m_textSearch, [this] { UpdateTextFilter(); }); });
        connect(this, &FilteredSearchWidget::textFilterFillsWidthChanged, this, &FilteredSearchWidget::UpdateTextFilterWidth);
        // emitTypeFilterChanged does not touch the filter row itself; the row follows through this
        // connection. It is made in the constructor, so it runs before the slots of listeners that
        // connect later. While this object's signals are blocked, as in readSettings, it does not
        // run either.
        connect(this, &FilteredSearchWidget::TypeFilterChanged, this, [this] {
            if (m_enabledFiltersVisible)
            {
                SetFilteredParentViewState();
            }
        });
        connect(m_textSearch, &QWidget::customContextMenuRequested, this, &FilteredSearchWidget::OnSearchContextMenu);

        if (!customTypeSelector)
        {
            SetupOwnSelector(new SearchTypeSelector(m_typeButton));
        }

        connect(&m_inputTimer, &QTimer::timeout, this, &FilteredSearchWidget::UpdateTextFilter);
        // With an interval of zero OnTextChanged bypasses the timer; SetFilterInputInterval
        // switches the wait on.
        m_inputTimer.setInterval(0);
        m_inputTimer.setSingleShot(true);
    }

    bool FilteredSearchWidget::event(QEvent* event)
    {
        // hold sees the event first, and QFrame handles it just when hold returns false.
        return ClosedInCall::hold(this, event) || QFrame::event(event);
    }

    // Takes down by hand what the parent-child tree would delete at the wrong moment or would not
    // reach: the selector, a button layout without a parent, and tags that were moved into a
    // host's container.
    FilteredSearchWidget::~FilteredSearchWidget()
    {
        ClosedInCall::releaseWithOwner(this, m_textSearch);
        if (m_selector && m_selector->isReportingToggle())
        {
            // Deleted by a listener of a tick in the selector: its tree, delegate and model are still inside
            // that click, so they go (together) once it is over.
            m_selector->hide();
            // The selector made in the constructor is a child of the type button and would be
            // deleted along with it when this widget's children go. Without a parent it lives on
            // until deleteLater runs from the event loop.
            m_selector->setParent(nullptr);
            m_selector->deleteLater();
        }
        else
        {
            // The delegate is a child of the selector's tree, so it goes first; deleting the
            // selector before it would take the delegate along and leave this pointer dangling.
            delete m_delegate;
            delete m_selector;
        }
        // A layout without a parent was not installed on a container, so nothing else owns it.
        // With a parent, the container deletes it.
        if (m_buttonLayout && !buttonLayout()->parent())
        {
            delete m_buttonLayout.data();
        }
        // What a host's container holds of ours would otherwise stay in it, its clicks going nowhere.
        qDeleteAll(m_typeButtons);
        delete m_textFilterButton.data();
        delete m_selectionCountButton.data();
        delete m_addFavoriteButton.data();
    }

    // Builds two stacked rows: the text field with the type button, and below them the label with
    // the frame that holds the tags. The second row is the one shown and hidden as filters become
    // active.
    void FilteredSearchWidget::buildForm()
    {
        if (objectName().isEmpty())
        {
            setObjectName(QStringLiteral("FilteredSearchWidget"));
        }
        resize(295, 97);
        setWindowTitle(QStringLiteral("Form"));
        auto* verticalLayout = new QVBoxLayout(this);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        auto* textRow = new QFrame(this);
        textRow->setObjectName(QStringLiteral("textSearchContainer"));
        m_textRowLayout = new QHBoxLayout(textRow);
        m_textRowLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
        m_textRowLayout->setSpacing(0);
        m_textRowLayout->setContentsMargins(0, 0, 0, 0);

        m_textSearch = new QLineEdit(textRow);
        m_textSearch->setObjectName(QStringLiteral("textSearch"));
        m_textSearch->setMinimumSize(0, 32);
        QSizePolicy textPolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A starting value: UpdateTextFilterWidth sets the stretch to 1 or 0 once the form is
        // built.
        textPolicy.setHorizontalStretch(1);
        textPolicy.setHeightForWidth(m_textSearch->sizePolicy().hasHeightForWidth());
        m_textSearch->setSizePolicy(textPolicy);
        m_textSearch->setAcceptDrops(false);
        m_textSearch->setFrame(false);
        m_textSearch->setClearButtonEnabled(true);
        m_textSearch->setInputMask(QString());
        m_textSearch->setPlaceholderText(QCoreApplication::translate("FilteredSearchWidget", "搜索..."));
        m_textRowLayout->addWidget(m_textSearch);

        m_typeButton = new QToolButton(textRow);
        m_typeButton->setObjectName(QStringLiteral("assetTypeSelector"));
        // A funnel beside its arrow: the arrow alone does not say that the menu filters by type.
        m_typeButton->setIcon(QIcon(QStringLiteral(":/stylesheet/img/filter.svg")));
        m_typeButton->setIconSize(QSize(16, 16));
        m_typeButton->setPopupMode(QToolButton::InstantPopup);
        m_typeButton->setAutoRaise(true);
        m_textRowLayout->addWidget(m_typeButton);
        // Takes the spare width when the text field has a stretch of 0. Widgets added later
        // through AddWidgetToSearchWidget come after it and so sit at the right end of the row.
        m_textRowLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
        verticalLayout->addWidget(textRow);

        auto* filteredParent = new QFrame(this);
        // The constructor finds the row by this name.
        filteredParent->setObjectName(QStringLiteral("filteredParent"));
        auto* filterRow = new QHBoxLayout(filteredParent);
        filterRow->setObjectName(QStringLiteral("horizontalLayout"));
        filterRow->setSpacing(0);
        filterRow->setContentsMargins(0, 0, 0, 0);
        m_label = new QLabel(filteredParent);
        m_label->setObjectName(QStringLiteral("label"));
        QFont labelFont = m_label->font();
        labelFont.setPointSize(10);
        labelFont.setWeight(75);
        m_label->setFont(labelFont);
        m_label->setText(QCoreApplication::translate("FilteredSearchWidget", "<html><head/><body><p>筛选:</p></body></html>"));
        filterRow->addWidget(m_label);
        m_filteredLayoutFrame = new QFrame(filteredParent);
        m_filteredLayoutFrame->setObjectName(QStringLiteral("filteredLayout"));
        QSizePolicy framePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        framePolicy.setHeightForWidth(m_filteredLayoutFrame->sizePolicy().hasHeightForWidth());
        m_filteredLayoutFrame->setSizePolicy(framePolicy);
        filterRow->addWidget(m_filteredLayoutFrame);
        verticalLayout->addWidget(filteredParent);
    }

    // The tag exists from the start but stays hidden; UpdateTextFilter shows it in favourites mode
    // when there is text. Closing it clears the line edit, whose textChanged leads back to
    // UpdateTextFilter, and that hides the tag again.
    void FilteredSearchWidget::CreateTextFilterButton()
    {
        m_textFilterButton = new FilterTextButton(QString(), this, QStringLiteral(":/stylesheet/img/search.svg"));
        connect(m_textFilterButton, &FilterTextButton::RequestClose, this, &FilteredSearchWidget::ClearTextFilter);
        m_flowLayout->addWidget(m_textFilterButton);
        m_textFilterButton->hide();
    }

    // Installs the layout of the current mode on m_container. In favourites mode the widgets
    // already in the flow layout move to the button layout first, so the mode must be set before a
    // host's container is handed over.
    void FilteredSearchWidget::SetupContainerLayout()
    {
        QLayout* layout = m_flowLayout;
        if (m_useFavorites)
        {
            // Runs from the back, so taking out item i leaves the positions below it valid.
            for (int i = m_flowLayout->count() - 1; i >= 0; --i)
            {
                QLayoutItem* item = m_flowLayout->takeAt(i);
                if (QWidget* widget = item->widget())
                {
                    makeMaximumByFixed(widget);
                    buttonLayout()->addWidget(widget);
                }
                // takeAt hands over ownership of the item, and addWidget makes a new one for the
                // widget. Deleting the item does not delete the widget.
                delete item;
            }
            layout = buttonLayout();
        }
        // QWidget refuses a second layout, so a container should arrive without one. A layout
        // still installed on another widget is moved over by setLayout, together with its widgets.
        if (m_container->layout() != layout)
        {
            m_container->setLayout(layout);
        }
        m_filteredParent->hide();
        m_container->setContextMenuPolicy(Qt::CustomContextMenu);
        // Once: this runs again for every host container, and each connection would open the menu once more.
        connect(m_filteredLayoutFrame, &QWidget::customContextMenuRequested, this, &FilteredSearchWidget::OnClearFilterContextMenu,
                Qt::UniqueConnection);
    }

    // An installed layout belongs to its container and is deleted with it, so the code asks here
    // instead of using m_buttonLayout directly. A layout made here has no parent until
    // SetupContainerLayout installs it.
    QHBoxLayout* FilteredSearchWidget::buttonLayout()
    {
        if (!m_buttonLayout)
        {
            // The spacer, an item of the layout that went, went with it.
            const bool hadSpacer = m_buttonSpacer != nullptr;
            m_buttonSpacer = nullptr;
            m_buttonLayout = new QHBoxLayout;
            if (hadSpacer)
            {
                m_buttonSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Fixed);
                m_buttonLayout->addItem(m_buttonSpacer);
            }
        }
        return m_buttonLayout;
    }

    // Removes the fixed widgets and appends them again, which puts them behind the type tags: text
    // tag, selection count, favourite button, spacer. In favourites mode, a tag B added to the row
    // "A, text, count, favourite, spacer" first lands at the end, and this turns the row into "A,
    // B, text, count, favourite, spacer".
    void FilteredSearchWidget::RepositionFixedButtons()
    {
        if (m_textFilterButton)
        {
            QLayout* owner = m_useFavorites ? static_cast<QLayout*>(buttonLayout()) : m_flowLayout;
            // The text tag may be in either layout, depending on when the mode changed; removing a
            // widget that a layout does not hold does nothing.
            m_flowLayout->removeWidget(m_textFilterButton);
            buttonLayout()->removeWidget(m_textFilterButton);
            owner->addWidget(m_textFilterButton);
        }
        if (m_selectionCountButton)
        {
            buttonLayout()->removeWidget(m_selectionCountButton);
            buttonLayout()->addWidget(m_selectionCountButton);
        }
        if (m_addFavoriteButton)
        {
            buttonLayout()->removeWidget(m_addFavoriteButton);
            buttonLayout()->addWidget(m_addFavoriteButton);
        }
        if (m_buttonSpacer)
        {
            // removeItem does not delete the item, so the same spacer can be added again at the
            // end.
            buttonLayout()->removeItem(m_buttonSpacer);
            buttonLayout()->addItem(m_buttonSpacer);
        }
    }

    // ---- text

    QString FilteredSearchWidget::placeholderText() const
    {
        return m_textSearch->placeholderText();
    }

    void FilteredSearchWidget::setPlaceholderText(const QString& text)
    {
        if (text == m_textSearch->placeholderText())
        {
            return;
        }
        m_textSearch->setPlaceholderText(text);
        Q_EMIT placeholderTextChanged(text);
    }

    QString FilteredSearchWidget::textFilter() const
    {
        return m_textSearch->text();
    }

    bool FilteredSearchWidget::hasStringFilter() const
    {
        return !m_textSearch->text().isEmpty();
    }

    // Sets the text from code and applies it without the typing delay. An equal text returns early
    // and sends no signal; if a wait for that text is still running, it ends as usual.
    void FilteredSearchWidget::SetTextFilter(const QString& textFilter)
    {
        if (textFilter == m_textSearch->text())
        {
            return;
        }
        // Without the block, textChanged would start the delay or apply the text once more beside
        // the direct call below. The earlier block state is restored, not simply switched off.
        const bool blocked = m_textSearch->blockSignals(true);
        m_textSearch->setText(textFilter);
        m_textSearch->blockSignals(blocked);
        UpdateTextFilter();
    }

    void FilteredSearchWidget::ClearTextFilter()
    {
        m_textSearch->clear();
    }

    void FilteredSearchWidget::SetFilterInputInterval(std::chrono::milliseconds interval)
    {
        m_inputTimer.setInterval(int(interval.count()));
    }

    // Delays the filter while the user types. Emptying the field skips the delay, so the
    // unfiltered view returns at once.
    void FilteredSearchWidget::OnTextChanged(const QString& activeTextFilter)
    {
        if (m_inputTimer.interval() == 0 || activeTextFilter.isEmpty())
        {
            UpdateTextFilter();
            return;
        }
        // Every keystroke restarts the wait: with an interval of 300 ms and keys at 0, 100 and 200
        // ms, the filter is applied once, at 500 ms.
        m_inputTimer.stop();
        m_inputTimer.start();
    }

    void FilteredSearchWidget::UpdateTextFilter()
    {
        // Drops a wait that is still running, so a text applied early, by Return for instance, is
        // not reported a second time when the timer would have fired.
        m_inputTimer.stop();
        const QString text = m_textSearch->text();
        if (m_useFavorites && m_textFilterButton)
        {
            m_textFilterButton->SetText(text);
            m_textFilterButton->setVisible(!text.isEmpty());
        }
        RepositionFixedButtons();
        // Must follow the change to the tag's visibility, which decides in favourites mode whether
        // the favourite button is enabled.
        SetFilteredParentViewState();
        // Last: a listener may close the panel this search sits in.
        Q_EMIT TextFilterChanged(text);
    }

    void FilteredSearchWidget::setTextFilterFillsWidth(bool fillsWidth)
    {
        if (fillsWidth == m_textFilterFillsWidth)
        {
            return;
        }
        m_textFilterFillsWidth = fillsWidth;
        Q_EMIT textFilterFillsWidthChanged(fillsWidth);
    }

    // Stretch 1 gives the spare width of the row to the text field, 0 leaves it to the spacer
    // after the type button.
    void FilteredSearchWidget::UpdateTextFilterWidth()
    {
        setHorizontalStretch(m_textSearch, m_textFilterFillsWidth ? 1 : 0);
    }

    // ---- type filters

    void FilteredSearchWidget::SetTypeFilters(const SearchTypeFilterList& typeFilters)
    {
        // Each step reports the type filters, and a listener may delete this widget.
        const QPointer<FilteredSearchWidget> alive(this);
        // Taken before the clear: the list may be this widget's own (typeFilters()), which the clear
        // unticks and empties.
        const SearchTypeFilterList given = typeFilters;
        ClearTypeFilter();
        if (!alive)
        {
            return;
        }
        // The list is replaced, not added to: hosts set it up again whenever their types change, and kept
        // entries would show every type once more in the drop-down at each set-up.
        m_typeFilters.clear();
        for (const SearchTypeFilter& filter : given)
        {
            if (!alive)
            {
                return;
            }
            AddTypeFilter(filter);
        }
    }

    // An entry without a display name shows the type button but is not stored, so it uses up no
    // index: from "A", unnamed, "B" the stored list is A at 0 and B at 1.
    void FilteredSearchWidget::AddTypeFilter(const SearchTypeFilter& typeFilter)
    {
        m_typeButton->show();
        if (!typeFilter.displayName.isEmpty())
        {
            m_typeFilters.append(typeFilter);
            // Goes through the common path even when the filter is off, so the tag is made if
            // needed and listeners are told either way.
            SetFilterStateByIndex(m_typeFilters.size() - 1, typeFilter.enabled);
        }
    }

    // Not lasting: the next AddTypeFilter shows the button again.
    void FilteredSearchWidget::SetTypeFilterVisible(bool visible)
    {
        m_typeButton->setVisible(visible);
    }

    void FilteredSearchWidget::SetTextFilterVisible(bool visible)
    {
        m_textSearch->setVisible(visible);
    }

    void FilteredSearchWidget::SetFilterState(int index, bool enabled)
    {
        SetFilterStateByIndex(index, enabled);
    }

    // The single place that switches one filter: it sets the flag, makes or deletes the tag, then
    // reports. An index outside the list is ignored without a signal. Setting the state a filter
    // already has makes no second tag but is still reported.
    void FilteredSearchWidget::SetFilterStateByIndex(int index, bool enabled)
    {
        if (index < 0 || index >= m_typeFilters.size())
        {
            return;
        }
        m_typeFilters[index].enabled = enabled;
        // A tag the host's container took with it is made anew.
        if (enabled && !m_typeButtons.value(index))
        {
            QFrame* tag = createCriteriaButton(m_typeFilters[index], index);
            if (auto* criteria = qobject_cast<FilterCriteriaButton*>(tag))
            {
                // The index is captured by value, so it must keep meaning the same entry while the
                // tag lives. The list here is appended to or emptied, and SetTypeFilters deletes
                // the tags before emptying it. A tag of another QFrame class gets no close
                // connection.
                connect(criteria, &FilterCriteriaButton::RequestClose, this, [this, index] { SetFilterStateByIndex(index, false); });
            }
            if (m_useFavorites)
            {
                makeMaximumByFixed(tag);
                buttonLayout()->addWidget(tag);
            }
            else
            {
                m_flowLayout->addWidget(tag);
            }
            // The new tag was appended behind the fixed widgets; this moves them to the end again.
            RepositionFixedButtons();
            m_typeButtons[index] = tag;
        }
        else if (!enabled && m_typeButtons.contains(index))
        {
            // An entry whose tag went with its container holds a null pointer: deleting that does
            // nothing, and take still removes the entry.
            delete m_typeButtons.take(index);
        }
        // Last, because a listener may delete this widget.
        emitTypeFilterChanged();
    }

    // extraButtonType is converted by its number: 0 gives no extra button, 1 Locked, 2 Unlocked, 3
    // Visible.
    QFrame* FilteredSearchWidget::createCriteriaButton(const SearchTypeFilter& filter, int)
    {
        return new FilterCriteriaButton(filter.displayName, this, FilterCriteriaButton::ExtraButtonType(filter.extraButtonType),
                                        filter.iconPath.isEmpty() ? DefaultFilterIcon : filter.iconPath);
    }

    // Sends copies of the enabled filters in list order: with A on, B off and C on, listeners
    // receive A and C.
    void FilteredSearchWidget::emitTypeFilterChanged()
    {
        SearchTypeFilterList active;
        for (const SearchTypeFilter& filter : m_typeFilters)
        {
            if (filter.enabled)
            {
                active.append(filter);
            }
        }
        Q_EMIT TypeFilterChanged(active);
    }

    // Switches the filters off but keeps them in the list, so they can still be chosen. It works
    // on the list directly instead of calling SetFilterStateByIndex, which would send one signal
    // per filter; here there is one, with an empty list.
    void FilteredSearchWidget::ClearTypeFilter()
    {
        qDeleteAll(m_typeButtons);
        m_typeButtons.clear();
        for (SearchTypeFilter& filter : m_typeFilters)
        {
            filter.enabled = false;
        }
        SetFilteredParentViewState();
        Q_EMIT TypeFilterChanged({});
    }

    // The index is not checked: it must lie between 0 and the number of stored filters minus one,
    // for instance a result of FindFilterIndex other than -1.
    void FilteredSearchWidget::GetTypeFilterDetails(int index, QString& category, QString& displayName, bool& enabled) const
    {
        const SearchTypeFilter& filter = m_typeFilters[index];
        category = filter.category;
        displayName = filter.displayName;
        enabled = filter.enabled;
    }

    // Both names must match exactly; the first match wins, and -1 means there is none.
    int FilteredSearchWidget::FindFilterIndex(const QString& category, const QString& displayName) const
    {
        for (int i = 0; i < m_typeFilters.size(); ++i)
        {
            if (m_typeFilters[i].category == category && m_typeFilters[i].displayName == displayName)
            {
                return i;
            }
        }
        return -1;
    }

    void FilteredSearchWidget::SetFilterState(const QString& category, const QString& displayName, bool enabled)
    {
        const int index = FindFilterIndex(category, displayName);
        if (index != -1)
        {
            SetFilterStateByIndex(index, enabled);
        }
    }

    bool FilteredSearchWidget::IsAnyFilterActive() const
    {
        for (const SearchTypeFilter& filter : m_typeFilters)
        {
            if (filter.enabled)
            {
                return true;
            }
        }
        return false;
    }

    // In favourites mode the widget's own filter row stays out of it, and the favourite button is
    // enabled when there is something to save: a selection, a visible text tag or an active
    // filter. Otherwise the row is shown exactly while a type filter is active.
    void FilteredSearchWidget::SetFilteredParentViewState()
    {
        const bool active = IsAnyFilterActive();
        if (m_useFavorites)
        {
            if (m_addFavoriteButton)
            {
                m_addFavoriteButton->setEnabled(m_selectedCount != 0 || (m_textFilterButton && m_textFilterButton->isVisible()) || active);
            }
            return;
        }
        m_filteredParent->setVisible(active);
    }

    void FilteredSearchWidget::SetFilteredParentVisible(bool visible)
    {
        if (visible != m_enabledFiltersVisible)
        {
            // The flag also decides whether the constructor's TypeFilterChanged connection updates
            // the row from then on.
            m_enabledFiltersVisible = visible;
            m_filteredParent->setVisible(visible);
        }
    }

    void FilteredSearchWidget::setEnabledFiltersVisible(bool visible)
    {
        SetFilteredParentVisible(visible);
    }

    // ---- selector

    void FilteredSearchWidget::SetupOwnSelector(SearchTypeSelector* selector)
    {
        m_selector = selector;
        // setMenu does not take ownership, which is why the destructor deals with the selector
        // itself.
        m_typeButton->setMenu(selector);
        SetupPaintDelegates();
        // Filled anew at each opening, so the menu shows the current list and states. The index
        // that TypeToggled brings back must be a position in this same list.
        connect(selector, &QMenu::aboutToShow, this, [this] { m_selector->Setup(m_typeFilters); });
        connect(selector, &SearchTypeSelector::TypeToggled, this, &FilteredSearchWidget::SetFilterStateByIndex);
    }

    void FilteredSearchWidget::SetupPaintDelegates()
    {
        m_delegate = new FilteredSearchItemDelegate(m_selector->GetTree());
        m_selector->GetTree()->setItemDelegate(m_delegate);
        // The delegate reads the typed filter from the selector while painting; without one it
        // draws the rows without highlights.
        m_delegate->setSelector(m_selector);
    }

    // ---- label, context menus

    void FilteredSearchWidget::setLabelText(const QString& text)
    {
        if (text.isEmpty())
        {
            clearLabelText();
            return;
        }
        m_label->setText(text);
        if (m_label->isHidden())
        {
            m_label->show();
        }
    }

    QString FilteredSearchWidget::labelText() const
    {
        return m_label->text();
    }

    void FilteredSearchWidget::clearLabelText()
    {
        m_label->clear();
        m_label->hide();
    }

    void FilteredSearchWidget::AddWidgetToSearchWidget(QWidget* widget)
    {
        m_textRowLayout->addWidget(widget);
    }

    void FilteredSearchWidget::OnSearchContextMenu(const QPoint& pos)
    {
        // The menu is the search box's child: when the widget closes while the menu is open, the menu goes
        // with it and must not be deleted again here.
        const QPointer<QMenu> menu = m_textSearch->createStandardContextMenu();
        menu->setStyleSheet(QStringLiteral("background-color: #333333"));
        menu->exec(m_textSearch->mapToGlobal(pos));
        // Null when the menu went with the search box, and deleting null does nothing. No member
        // may be used after exec, since this widget may be gone by then.
        delete menu.data();
    }

    // Clears the type filters; the typed text stays.
    void FilteredSearchWidget::OnClearFilterContextMenu(const QPoint& pos)
    {
        QMenu menu;
        QAction* clear = menu.addAction(tr("Clear All"));
        connect(clear, &QAction::triggered, this, &FilteredSearchWidget::ClearTypeFilter);
        menu.exec(m_filteredLayoutFrame->mapToGlobal(pos));
    }

    // ---- favourites

    void FilteredSearchWidget::SetUseFavorites(bool useFavorites)
    {
        m_useFavorites = useFavorites;
        // Asked for again (a host set up once more), the buttons made the first time stay the only ones.
        if (!useFavorites || m_addFavoriteButton)
        {
            return;
        }
        createAddFavoriteSearchButton();
        m_selectionCountButton = new SelectionCountButton(this);
        makeMaximumByFixed(m_selectionCountButton);
        buttonLayout()->addWidget(m_selectionCountButton);
        m_selectionCountButton->show();
    }

    void FilteredSearchWidget::createAddFavoriteSearchButton()
    {
        m_addFavoriteButton = new QToolButton(this);
        m_addFavoriteButton->setObjectName(QStringLiteral("addSearchFavoriteButton"));
        m_addFavoriteButton->setIcon(QIcon(QStringLiteral(":/Gallery/Favorites.svg")));
        m_addFavoriteButton->setToolTip(tr("Add to Favorites"));
        m_addFavoriteButton->setAutoRaise(true);
        buttonLayout()->addWidget(m_addFavoriteButton);
        connect(m_addFavoriteButton, &QToolButton::clicked, this, &FilteredSearchWidget::AddFavoritesButtonPressed);
        m_buttonSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_addFavoriteButton->hide();
        buttonLayout()->addItem(m_buttonSpacer);
    }

    // Selected entries come before the search: with two entries selected and a text typed,
    // addFavoriteEntriesPressed alone is sent. With nothing to save, nothing is sent.
    void FilteredSearchWidget::AddFavoritesButtonPressed()
    {
        if (m_selectedCount != 0)
        {
            Q_EMIT addFavoriteEntriesPressed();
        }
        else if ((m_textFilterButton && m_textFilterButton->isVisible()) || IsAnyFilterActive())
        {
            Q_EMIT addFavoriteSearchPressed();
        }
    }

    void FilteredSearchWidget::SetSelectionCount(int count)
    {
        m_selectedCount = count;
        if (m_selectionCountButton)
        {
            m_selectionCountButton->SetSelectionCount(count);
        }
        RepositionFixedButtons();
        // The count takes part in enabling the favourite button, so that state is worked out
        // again.
        SetFilteredParentViewState();
    }

    // Moves the tags into a frame of the host, which then owns the layout and the widgets in it.
    // If an earlier container was deleted, its buttons went too, hence the null checks before each
    // one is added to the layout again.
    void FilteredSearchWidget::UseAlternativeButtonContainer(QFrame* container)
    {
        m_filteredParent->hide();
        m_container = container;
        SetupContainerLayout();
        if (m_textFilterButton)
        {
            makeMaximumByFixed(m_textFilterButton);
            buttonLayout()->addWidget(m_textFilterButton);
        }
        if (m_selectionCountButton)
        {
            buttonLayout()->addWidget(m_selectionCountButton);
        }
        if (m_addFavoriteButton)
        {
            buttonLayout()->addWidget(m_addFavoriteButton);
        }
        if (m_buttonSpacer)
        {
            buttonLayout()->removeItem(m_buttonSpacer);
            buttonLayout()->addItem(m_buttonSpacer);
        }
    }

    // ---- settings

    void FilteredSearchWidget::readSettings(QSettings& settings, const QString& widgetName)
    {
        const bool blocked = blockSignals(true);
        settings.beginGroup(widgetName);
        if (settings.contains(QStringLiteral("textFilter")))
        {
            SetTextFilter(settings.value(QStringLiteral("textFilter")).toString());
        }
        // The stored size is a number in a file: only the entries the file holds are read,
        // so a size far beyond them does not walk through billions of empty ones.
        settings.beginGroup(QStringLiteral("typeFilters"));
        QList<int> stored;
        for (const QString& group : settings.childGroups())
        {
            bool isNumber = false;
            const int number = group.toInt(&isNumber);
            if (isNumber && number >= 1)
            {
                stored.append(number);
            }
        }
        // The group has to be closed before beginReadArray, which takes its name relative to the
        // current group and would otherwise look one level too deep.
        settings.endGroup();
        // childGroups need not come in numeric order ("10" may precede "2"), and the loop below
        // stops at the first number beyond the stored size. With size 2 and entries 1, 2 and 7, it
        // reads 1 and 2 and stops at 7.
        std::sort(stored.begin(), stored.end());
        const int entries = settings.beginReadArray(QStringLiteral("typeFilters"));
        for (const int number : stored)
        {
            if (number > entries)
            {
                break;
            }
            // Groups count from 1 and setArrayIndex from 0, so group "3" is read with index 2.
            settings.setArrayIndex(number - 1);
            // Matched by names, not by position, so the types may have changed order since the
            // settings were written. Stored types that no longer exist are skipped.
            const int index = FindFilterIndex(settings.value(QStringLiteral("category")).toString(),
                                              settings.value(QStringLiteral("displayName")).toString());
            if (index != -1)
            {
                SetFilterStateByIndex(index, settings.value(QStringLiteral("enabled")).toBool());
            }
        }
        settings.endArray();
        settings.endGroup();
        blockSignals(blocked);
        // A listener of the first signal may delete this widget, so the second is sent after a
        // check.
        const QPointer<FilteredSearchWidget> alive(this);
        Q_EMIT TextFilterChanged(m_textSearch->text());
        if (alive)
        {
            // Also brings the filter row up to date, since the constructor's connection was silent
            // while signals were blocked.
            emitTypeFilterChanged();
        }
    }

    // Writes disabled filters too, so reading the settings back can switch off a filter that is
    // on. Group and key names must match those in readSettings.
    void FilteredSearchWidget::writeSettings(QSettings& settings, const QString& widgetName)
    {
        settings.beginGroup(widgetName);
        settings.setValue(QStringLiteral("textFilter"), m_textSearch->text());
        settings.beginWriteArray(QStringLiteral("typeFilters"), m_typeFilters.size());
        for (int i = 0; i < m_typeFilters.size(); ++i)
        {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("category"), m_typeFilters[i].category);
            settings.setValue(QStringLiteral("displayName"), m_typeFilters[i].displayName);
            settings.setValue(QStringLiteral("enabled"), m_typeFilters[i].enabled);
        }
        settings.endArray();
        settings.endGroup();
    }

    // ---- style hooks

    FilteredSearchWidget::Config FilteredSearchWidget::loadConfig(QSettings&)
    {
        return Config{};
    }

    FilteredSearchWidget::Config FilteredSearchWidget::defaultConfig()
    {
        return Config{};
    }

    // Returns true just for a widget of this class, which tells the caller whether it was handled.
    // The search style goes on the inner line edit, not on the frame; unpolish takes it off again.
    bool FilteredSearchWidget::polish(QStyle*, QWidget* widget, const Config&)
    {
        auto* search = qobject_cast<FilteredSearchWidget*>(widget);
        if (!search)
        {
            return false;
        }
        LineEdit::applySearchStyle(search->m_textSearch);
        return true;
    }

    bool FilteredSearchWidget::unpolish(QStyle*, QWidget* widget, const Config&)
    {
        auto* search = qobject_cast<FilteredSearchWidget*>(widget);
        if (!search)
        {
            return false;
        }
        LineEdit::removeSearchStyle(search->m_textSearch);
        return true;
    }
} // namespace VqQtComponents
