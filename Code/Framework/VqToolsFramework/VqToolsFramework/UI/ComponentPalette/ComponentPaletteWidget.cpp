/*
 * Shows the addable component types as a searchable tree in a popup and adds the one the user
 * activates to the selected entities. Populate stores the selection and filters, UpdateContent
 * rebuilds the whole model from them and the search expression, and Present shows the result.
 * Typing queues UpdateSearch on a short timer, which runs the same rebuild from the stored state.
 * Under ClassDataRole a row carries either a class pointer or 0, which tells components from
 * categories. Expanded states are kept outside the model because each rebuild discards its items.
 */
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteWidget.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqFramework/Components/DeprecatedComponentsBus.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    // Answers the title from code instead of a header item, because clear() in UpdateContent drops
    // header items along with the rows.
    QVariant ComponentPaletteModel::headerData(int section, Qt::Orientation orientation, int role) const
    {
        if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        {
            return QCoreApplication::translate("ComponentPaletteModel", "Components");
        }
        return QStandardItemModel::headerData(section, orientation, role);
    }

    // Builds the widgets once; the tree stays empty until UpdateContent runs. As a Qt popup the
    // window closes when the user clicks outside it.
    ComponentPaletteWidget::ComponentPaletteWidget(QWidget* parent, bool showSearchFrame)
        : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    {
        setFrameShadow(QFrame::Raised);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setAcceptDrops(false);
        auto* layout = new QVBoxLayout(this);
        // Keeps the layout from forcing its own minimum size on the popup.
        layout->setSizeConstraint(QLayout::SetNoConstraint);

        m_searchFrame = new QFrame(this);
        m_searchFrame->setObjectName(QStringLiteral("SearchFrame"));
        m_searchFrame->setVisible(showSearchFrame);
        auto* searchLayout = new QHBoxLayout(m_searchFrame);
        searchLayout->setSizeConstraint(QLayout::SetMinimumSize);
        m_searchText = new QLineEdit(m_searchFrame);
        m_searchText->setObjectName(QStringLiteral("SearchText"));
        m_searchText->setPlaceholderText(QStringLiteral("查找..."));
        m_searchText->setClearButtonEnabled(true);
        VqQtComponents::LineEdit::applySearchStyle(m_searchText);
        searchLayout->addWidget(m_searchText);
        m_searchExpression = QRegularExpression(QString(), QRegularExpression::CaseInsensitiveOption);
        layout->addWidget(m_searchFrame);

        m_componentModel = new ComponentPaletteModel(this);
        m_componentTree = new QTreeView(this);
        m_componentTree->setObjectName(QStringLiteral("Tree"));
        m_componentTree->setModel(m_componentModel);
        m_componentTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_componentTree->setHeaderHidden(true);
        layout->addWidget(m_componentTree);

        connect(m_searchText, &QLineEdit::textChanged, this, &ComponentPaletteWidget::QueueUpdateSearch);
        // The button is looked up inside the line edit and may be absent, in which case
        // textChanged alone drives the search.
        if (QToolButton* clear = VqQtComponents::LineEdit::getClearButton(m_searchText))
        {
            connect(clear, &QToolButton::clicked, this, &ComponentPaletteWidget::ClearSearch);
        }
        // All three signals lead to one slot, so a single gesture can call it more than once; the
        // slot itself ignores the repeats.
        connect(m_componentTree, &QTreeView::activated, this, &ComponentPaletteWidget::ActivateSelection);
        connect(m_componentTree, &QTreeView::clicked, this, &ComponentPaletteWidget::ActivateSelection);
        connect(m_componentTree, &QTreeView::doubleClicked, this, &ComponentPaletteWidget::ActivateSelection);
        connect(m_componentTree, &QTreeView::expanded, this, &ComponentPaletteWidget::ExpandCategory);
        connect(m_componentTree, &QTreeView::collapsed, this, &ComponentPaletteWidget::CollapseCategory);

        auto* hide = new QAction(tr("Hide Window"), this);
        hide->setShortcut(QKeySequence::Cancel);
        // Lets the shortcut work while the search box or the tree has the focus, which is the
        // usual state of the open palette.
        hide->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(hide, &QAction::triggered, this,
                [this]()
                {
                    emit OnAddComponentCancel();
                    // Qualified because the local action named hide conceals the member function
                    // of that name in this scope.
                    QWidget::hide();
                });
        addAction(hide);
        auto* focusSearch = new QAction(tr("Focus Search Box"), this);
        focusSearch->setShortcut(QKeySequence::Find);
        focusSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(focusSearch, &QAction::triggered, this, &ComponentPaletteWidget::FocusSearchBox);
        addAction(focusSearch);

        // Installed last, since eventFilter reads the search box and the tree and needs both to
        // exist.
        installEventFilter(this);
        m_searchText->installEventFilter(this);
        m_componentTree->installEventFilter(this);
    }

    ComponentPaletteWidget::~ComponentPaletteWidget()
    {
        // Must happen here, while the tree still exists: Qt deletes child widgets only later, in
        // the base class destructor.
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_componentTree);
    }

    // Copies the selection and both service lists, because later searches rebuild from them when
    // the caller's spans may be gone. The serialize context is kept as a plain pointer and so has
    // to outlive the palette's use of it. A search expression still in force applies to the new
    // content too.
    void ComponentPaletteWidget::Populate(VQ::SerializeContext* serializeContext, const VQStd::vector<VQ::EntityId>& selectedEntityIds,
        const ComponentFilter& componentFilter, std::span<const VQ::ComponentServiceType> serviceFilter,
        std::span<const VQ::ComponentServiceType> incompatibleServiceFilter)
    {
        m_serializeContext = serializeContext;
        m_selectedEntityIds = selectedEntityIds;
        m_componentFilter = componentFilter;
        m_serviceFilter.assign(serviceFilter.begin(), serviceFilter.end());
        m_incompatibleServiceFilter.assign(incompatibleServiceFilter.begin(), incompatibleServiceFilter.end());
        UpdateContent();
        Present();
    }

    // show() has to come before FocusSearchBox, which asks whether the search frame is visible;
    // inside a hidden palette the answer would be no and the focus would go to the tree.
    void ComponentPaletteWidget::Present()
    {
        layout()->setEnabled(true);
        layout()->update();
        layout()->activate();
        raise();
        show();
        FocusSearchBox();
    }

    // Rebuilds in four steps: collect the tables, create the category items, append the component
    // rows that pass, then prune empty categories and sort. The old items are deleted at the
    // start, so no item pointer or plain index may be kept across a call.
    void ComponentPaletteWidget::UpdateContent()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "ComponentPaletteWidget::UpdateContent");
        m_componentModel->clear();
        const bool searching = !m_searchExpression.pattern().isEmpty();

        ComponentPaletteUtil::ComponentDataTable dataTable;
        ComponentPaletteUtil::ComponentIconTable iconTable;
        // The filter is empty until Populate supplies one, and BuildComponentTables would call it
        // regardless. The tree then simply ends up empty.
        if (m_componentFilter)
        {
            ComponentPaletteUtil::BuildComponentTables(m_serializeContext, m_componentFilter, m_serviceFilter, m_incompatibleServiceFilter, dataTable, iconTable);
        }
        VqFramework::Components::DeprecatedComponentsList deprecated;
        VqFramework::Components::DeprecatedComponentsRequestBus::Broadcast(
            &VqFramework::Components::DeprecatedComponentsRequests::CollectDeprecatedComponents, deprecated);

        // A set of component pointers, so an entity listed twice in the selection does not have
        // its components counted twice.
        VQStd::unordered_set<const VQ::Component*> existing;
        for (const VQ::EntityId& entityId : m_selectedEntityIds)
        {
            VQ::Entity::ComponentArrayType components;
            GetAllComponentsForEntity(entityId, components);
            existing.insert(components.begin(), components.end());
        }

        // Category items by full path with a trailing slash. "Rendering/Lights" creates
        // "Rendering" under the key "Rendering/" and "Lights" under "Rendering/Lights/"; a later
        // "Rendering/Shadows" reuses the first. Keying by path keeps categories of the same name
        // under different parents apart.
        QMap<QString, QStandardItem*> categories;
        for (auto category = dataTable.begin(); category != dataTable.end(); ++category)
        {
            QStandardItem* parent = m_componentModel->invisibleRootItem();
            QString key;
            for (const QString& part : category.key().split(QLatin1Char('/'), Qt::SkipEmptyParts))
            {
                key += part + QLatin1Char('/');
                if (QStandardItem* known = categories.value(key))
                {
                    parent = known;
                    continue;
                }
                auto* item = new QStandardItem(part);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                // The 0 marks a category: BranchHasNoChildren descends into such rows and
                // ActivateSelection ignores them.
                item->setData(QVariant::fromValue<VQ::u64>(0), ClassDataRole);
                QFont font = item->font();
                font.setWeight(75);
                item->setFont(font);
                parent->appendRow(item);
                categories.insert(key, item);
                parent = item;
            }
        }

        for (auto category = dataTable.begin(); category != dataTable.end(); ++category)
        {
            // The slash is appended to match the keys made in the first pass.
            QStandardItem* parent = categories.value(category.key() + QLatin1Char('/'), m_componentModel->invisibleRootItem());
            for (auto component = category.value().begin(); component != category.value().end(); ++component)
            {
                const VQ::Serialize::ClassData* classData = component.value();
                const QString iconPath = iconTable.value(classData);
                const auto deprecation = deprecated.find(classData->m_typeId);
                // A hit in the category path keeps all of that category's components: "rend" shows
                // everything under "Rendering", whatever the component names are.
                if (searching && !category.key().contains(m_searchExpression) && !component.key().contains(m_searchExpression))
                {
                    continue;
                }
                if (deprecation != deprecated.end() && deprecation->second.m_hidden)
                {
                    continue;
                }
                // Counts over the whole selection: two selected entities with one Mesh each give
                // "Mesh (2)". The comparison uses the underlying type a component reports.
                const auto count = std::count_if(existing.begin(), existing.end(), [classData](const VQ::Component* present)
                                                 { return present->GetUnderlyingComponentType() == classData->m_typeId; });
                QString text = component.key();
                if (count > 0)
                {
                    text += QObject::tr(" (%1)").arg(count);
                }
                if (deprecation != deprecated.end())
                {
                    text += QString::fromUtf8(deprecation->second.m_nameSuffix.c_str());
                }
                auto* item = new QStandardItem(QIcon(iconPath), text);
                const char* description = classData->m_editData ? classData->m_editData->m_description : nullptr;
                item->setToolTip(QString::fromUtf8(description ? description : ""));
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                // The pointer travels as an integer and is cast back in ActivateSelection. The row
                // does not own the class, so the class data must live as long as the row can be
                // activated.
                item->setData(QVariant::fromValue<VQ::u64>(reinterpret_cast<VQ::u64>(classData)), ClassDataRole);
                parent->appendRow(item);
            }
        }

        QStandardItem* root = m_componentModel->invisibleRootItem();
        // Runs from the last row to the first, because removing a row shifts the ones after it. A
        // top-level category that is empty, or was emptied by the search or the hidden types, goes
        // away here.
        for (int row = root->rowCount() - 1; row >= 0; --row)
        {
            if (BranchHasNoChildren(root->child(row)))
            {
                root->removeRow(row);
            }
            else
            {
                SetExpanded(root->child(row)->index());
            }
        }
        // Sorts every level by displayed text, so subcategories and components under one parent
        // end up in a single order.
        m_componentModel->sort(0, Qt::AscendingOrder);
    }

    // Tells whether the branch holds no component at any depth, and on the way removes empty
    // subcategories and restores the expanded state of the rest. The item itself is left for the
    // caller to remove. If "Rendering" holds an empty "Lights" and the component "Mesh", "Lights"
    // is removed and the result is false.
    bool ComponentPaletteWidget::BranchHasNoChildren(QStandardItem* item)
    {
        if (item->rowCount() == 0)
        {
            return true;
        }
        bool empty = true;
        for (int row = item->rowCount() - 1; row >= 0; --row)
        {
            QStandardItem* child = item->child(row);
            // Component rows have no children either, so they must be recognised by their class
            // pointer before the recursion, which would report them as empty.
            if (child->data(ClassDataRole).value<VQ::u64>() != 0)
            {
                empty = false;
            }
            else if (BranchHasNoChildren(child))
            {
                item->removeRow(row);
            }
            else
            {
                SetExpanded(child->index());
                empty = false;
            }
        }
        return empty;
    }

    // Looks the state up by displayed text, which survives the rebuild that replaces the items. A
    // category the user never touched opens expanded.
    void ComponentPaletteWidget::SetExpanded(QModelIndex index)
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        m_componentTree->setExpanded(index, m_categoryExpandedState.value(text, true));
    }

    // Also hears the expansions made by SetExpanded, and then stores the same value that was just
    // applied.
    void ComponentPaletteWidget::ExpandCategory(const QModelIndex& index)
    {
        if (index.isValid())
        {
            m_categoryExpandedState[index.data(Qt::DisplayRole).toString()] = true;
        }
    }

    void ComponentPaletteWidget::CollapseCategory(const QModelIndex& index)
    {
        if (index.isValid())
        {
            m_categoryExpandedState[index.data(Qt::DisplayRole).toString()] = false;
        }
    }

    // Each text change queues its own run. UpdateSearch reads the text when it runs, so a late run
    // still uses the newest text.
    void ComponentPaletteWidget::QueueUpdateSearch()
    {
        QTimer::singleShot(1, Qt::PreciseTimer, this, &ComponentPaletteWidget::UpdateSearch);
    }

    void ComponentPaletteWidget::UpdateSearch()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "ComponentPaletteWidget::UpdateSearch");
        // A user types a name to find it: "C++" or "Mesh (" is text, not a pattern to read.
        m_searchExpression = QRegularExpression(QRegularExpression::escape(m_searchText->text()), QRegularExpression::CaseInsensitiveOption);
        // Keeps the focus in the box, so the user can go on typing while the tree is rebuilt.
        m_searchText->setFocus(Qt::OtherFocusReason);
        UpdateContent();
    }

    // The extra timer makes the rebuild happen even if the box was already empty, when setText
    // changes nothing and textChanged stays silent.
    void ComponentPaletteWidget::ClearSearch()
    {
        m_searchText->setText(QString());
        QTimer::singleShot(1, Qt::PreciseTimer, this, &ComponentPaletteWidget::UpdateSearch);
    }

    void ComponentPaletteWidget::ActivateSelection(const QModelIndex& index)
    {
        // One click can report both clicked and activated (styles that activate on a single click);
        // the first one adds the type and hides the palette, so a hidden palette adds nothing more.
        if (!index.isValid() || isHidden())
        {
            return;
        }
        const auto* classData = reinterpret_cast<const VQ::Serialize::ClassData*>(index.data(ClassDataRole).value<VQ::u64>());
        // A category row carries 0, so activating one adds nothing and leaves the palette open.
        if (!classData)
        {
            return;
        }
        // Whoever hears of the add, and the add itself, may ask a question and close the palette in its event loop.
        const bool stays = VqQtComponents::ClosedInCall::run(this, m_componentTree,
            [this, classData]
            {
                // Becomes null if a listener destroys the palette. It is tested after each outside
                // call, because both the selection and the next signal are reached through this.
                const QPointer<ComponentPaletteWidget> self(this);
                emit OnAddComponentBegin();
                if (self)
                {
                    EntityCompositionRequestBus::Broadcast(&EntityCompositionRequests::AddComponentsToEntities, m_selectedEntityIds,
                                                           VQ::ComponentTypeList{ classData->m_typeId });
                }
                if (self)
                {
                    emit OnAddComponentEnd();
                }
            });
        // When the palette does not outlast the call, no member may be touched any more, so the
        // clean-up below is skipped.
        if (!stays)
        {
            return;
        }
        // The rebuild it queues runs after the palette is hidden and counts the components afresh,
        // with the full list back in place.
        ClearSearch();
        hide();
    }

    // The helper sees every event first; one it reports as handled does not reach QFrame. It is
    // the counterpart of the run call in ActivateSelection.
    bool ComponentPaletteWidget::event(QEvent* event)
    {
        return VqQtComponents::ClosedInCall::hold(this, event) || QFrame::event(event);
    }

    // Does nothing when the tree already has the focus, so the user's current row is not reset by
    // a further Return or Down.
    void ComponentPaletteWidget::FocusComponentTree()
    {
        if (m_componentTree->hasFocus())
        {
            return;
        }
        m_componentTree->setFocus(Qt::OtherFocusReason);
        QModelIndex index = m_componentModel->index(0, 0);
        // Follows first children down to a leaf, so the current row becomes a component and not a
        // category: from "Rendering" to its first component, for example. In an empty model the
        // index is invalid from the start and no row becomes current.
        while (index.isValid() && m_componentModel->rowCount(index) > 0)
        {
            index = m_componentModel->index(0, 0, index);
        }
        m_componentTree->setCurrentIndex(index);
    }

    // Falls back to the tree when the palette was built without a search frame, so the keyboard
    // still has a target.
    void ComponentPaletteWidget::FocusSearchBox()
    {
        if (!m_searchFrame->isVisible())
        {
            FocusComponentTree();
            return;
        }
        if (!m_searchText->hasFocus())
        {
            m_searchText->setFocus(Qt::OtherFocusReason);
        }
    }

    bool ComponentPaletteWidget::eventFilter(QObject* object, QEvent* event)
    {
        if (event->type() != QEvent::KeyPress || (object != this && object != m_searchText && object != m_componentTree))
        {
            return false;
        }
        // Leaves keys alone unless the palette, the search box or the tree has the focus.
        if (!hasFocus() && !m_searchText->hasFocus() && !m_componentTree->hasFocus())
        {
            return false;
        }
        switch (static_cast<QKeyEvent*>(event)->key())
        {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            FocusComponentTree();
            break;
        case Qt::Key_Up:
        {
            const QModelIndexList selected = m_componentTree->selectionModel()->selectedIndexes();
            // From the search box, or with nothing selected, Up leads to the search box. Inside
            // the tree it does so only from a row that is first under its parent; elsewhere the
            // tree moves the selection itself.
            if (!m_componentTree->hasFocus() || selected.isEmpty() || selected.front().row() == 0)
            {
                FocusSearchBox();
            }
            break;
        }
        default:
            break;
        }
        // The key is not consumed, so it still reaches the widget it was sent to; Return in the
        // tree can thus activate the current row.
        return false;
    }

    // Concerns only focus held by the frame itself. The search box and the tree receive their own
    // focus events, so moving between them does not come through here.
    void ComponentPaletteWidget::focusOutEvent(QFocusEvent* event)
    {
        hide();
        QFrame::focusOutEvent(event);
    }
} // namespace VqToolsFramework
