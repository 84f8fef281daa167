/*
 * Runs a tabbed log panel and feeds trace output into its tabs. The panel maps each tab to its
 * settings: adding a tab writes the entry, the tab's destroyed signal removes it, and saving reads
 * the map. A blank placeholder can take the place of the last closed tab and leaves again when a
 * real one joins it. Each tab is a table over its own log model, with copy actions and a context
 * menu. Trace tabs also listen on a bus: accepted messages enter a locked buffer, and a delayed
 * call on the tab's own thread moves them into the model.
 */
#include <VqToolsFramework/UI/Logging/StyledLogPanel.h>

#include <VqToolsFramework/UI/Logging/LogRowText.h>
#include <VqToolsFramework/UI/Logging/LogTableModel.h>
#include <VqToolsFramework/UI/Logging/NewLogTabDialog.h>

#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace VqToolsFramework::LogPanel
{
    StyledLogPanel::StyledLogPanel(QWidget* parent)
        : VqQtComponents::TabWidget(parent)
    {
        setActionToolBarVisible(true);
        setTabsClosable(true);
        setMovable(true);
        applySecondaryStyle(this, true);

        auto* copyAll = new QAction(QIcon(QStringLiteral(":/stylesheet/img/logging/copy.svg")), tr("Copy all"), this);
        auto* reset = new QAction(QIcon(QStringLiteral(":/stylesheet/img/logging/reset.svg")), tr("Reset"), this);
        auto* add = new QAction(QIcon(QStringLiteral(":/stylesheet/img/logging/add-filter.svg")), tr("Add..."), this);
        connect(copyAll, &QAction::triggered, this, &StyledLogPanel::onCopyAllTriggered);
        connect(reset, &QAction::triggered, this, &StyledLogPanel::onResetTriggered);
        connect(add, &QAction::triggered, this, &StyledLogPanel::onAddTriggered);
        addAction(copyAll);
        addAction(reset);
        addAction(add);

        connect(this, &QTabWidget::tabCloseRequested, this, &StyledLogPanel::onTabCloseButtonPressed);

        // One placeholder is made up front and reused. It starts hidden because it is a child of
        // the panel but not yet a tab.
        m_blankTab = new QWidget(this);
        m_blankTab->hide();
    }

    StyledLogPanel::~StyledLogPanel()
    {
        // The tabs go after the table, as children of the panel: they must not reach back into it.
        for (int i = 0; i < count(); ++i)
        {
            // The blank tab is passed over because its destroyed signal was never connected.
            if (QWidget* tab = widget(i); tab != m_blankTab)
            {
                disconnect(tab, &QObject::destroyed, this, nullptr);
            }
        }
    }

    void StyledLogPanel::Reflect(VQ::ReflectContext* context) { SavedState::Reflect(context); }

    QWidget* StyledLogPanel::CreateTab(const TabSettings& settings) { return new StyledLogTab(settings, this); }

    void StyledLogPanel::AddLogTab(const TabSettings& settings)
    {
        auto* tab = qobject_cast<StyledLogTab*>(CreateTab(settings));
        // CreateTab can be overridden, and a result that is not a StyledLogTab adds no tab.
        if (tab == nullptr)
        {
            return;
        }
        // A tab bar reads "&" as a shortcut marker, so an unescaped "R&D" would show as "RD" with
        // an underlined D.
        const int index = addTab(tab, VqQtComponents::EscapeMnemonics(QString::fromUtf8(settings.m_tabName.c_str()))); // the user's name for the tab
        setCurrentIndex(index);
        m_settingsForTabs[tab] = settings;
        connect(tab, &QObject::destroyed, this, &StyledLogPanel::tabDestroyed);
        connect(tab, &StyledLogTab::onLinkActivated, this, &StyledLogPanel::onLinkActivated);
    }

    // The signal comes from QObject's destructor, when the tab's derived parts are already gone.
    // The pointer therefore serves only as a key and must not be cast or called.
    void StyledLogPanel::tabDestroyed(QObject* tab) { m_settingsForTabs.erase(tab); }

    // Returns false with the present tabs untouched when there is no saved state. A saved but
    // empty list still counts as state: the tabs are removed and the result is true.
    bool StyledLogPanel::LoadState()
    {
        const std::optional<VQStd::vector<TabSettings>> saved = LoadSavedTabs(m_storageID);
        if (!saved)
        {
            return false;
        }
        removeBlankTab();
        while (count() > 0)
        {
            QWidget* tab = widget(0);
            // removeTab only detaches the page, so it is deleted separately, and that deletion
            // also erases its settings entry through tabDestroyed. Index 0 is used each time
            // because the remaining tabs move down.
            removeTab(0);
            delete tab;
        }
        for (const TabSettings& settings : *saved)
        {
            AddLogTab(settings);
        }
        return true;
    }

    void StyledLogPanel::SaveState() { SaveTabs(m_storageID, TabsInShownOrder(*this, m_settingsForTabs)); }

    void StyledLogPanel::insertBlankTabIfNeeded()
    {
        if (count() > 0)
        {
            return;
        }
        // Close buttons are switched off first, so the placeholder does not get one.
        setTabsClosable(false);
        m_blankTab->show();
        addTab(m_blankTab, QString());
    }

    // The page is detached and hidden but not deleted, ready for the next time the panel runs
    // empty. Calling this without a placeholder in place changes nothing.
    void StyledLogPanel::removeBlankTab()
    {
        const int index = indexOf(m_blankTab);
        if (index < 0)
        {
            return;
        }
        removeTab(index);
        m_blankTab->hide();
        setTabsClosable(true);
    }

    void StyledLogPanel::tabInserted(int index)
    {
        VqQtComponents::TabWidget::tabInserted(index);
        // The placeholder is added only to an empty panel, so its own insertion gives a count of 1
        // and does not remove it. A count of 2 means another tab may now be sitting beside it.
        if (count() >= 2)
        {
            removeBlankTab();
        }
    }

    void StyledLogPanel::onTabCloseButtonPressed(int index)
    {
        if (QWidget* tab = widget(index); tab != nullptr && tab != m_blankTab)
        {
            removeTab(index);
            delete tab;
        }
        insertBlankTabIfNeeded();
    }

    // Unlike the close button's handler, this does not bring in the placeholder, so closing the
    // last tab leaves the panel empty. An index out of range gives a null widget and is ignored.
    void StyledLogPanel::closeTab(int index)
    {
        if (QWidget* tab = widget(index); tab != nullptr && tab != m_blankTab)
        {
            removeTab(index);
            delete tab;
        }
    }

    void StyledLogPanel::onResetTriggered(bool /*checked*/)
    {
        removeBlankTab();
        while (count() > 0)
        {
            QWidget* tab = widget(0);
            removeTab(0);
            delete tab;
        }
        // The host answers with its default tabs, or by closing the panel: then nothing is left to stand in for.
        const QPointer<StyledLogPanel> self(this);
        Q_EMIT TabsReset();
        if (self)
        {
            // Tabs added by a handler of the signal make the count positive, and then no
            // placeholder appears.
            insertBlankTabIfNeeded();
        }
    }

    void StyledLogPanel::onAddTriggered(bool /*checked*/)
    {
        // An empty result also covers the panel having been destroyed while the dialog was open,
        // so this object is touched only when settings came back.
        if (const std::optional<TabSettings> settings = AskForNewTab(this))
        {
            AddLogTab(*settings);
        }
    }

    void StyledLogPanel::onCopyAllTriggered()
    {
        QWidget* current = currentWidget();
        // The slot is looked up by name, so any page with a CopyAll() slot works whatever its
        // class. The placeholder is a plain QWidget without one, so nothing is copied for it.
        if (current != nullptr && current->metaObject()->indexOfSlot("CopyAll()") >= 0)
        {
            QMetaObject::invokeMethod(current, "CopyAll", Qt::QueuedConnection);
        }
    }

    StyledLogTab::StyledLogTab(const TabSettings& settings, QWidget* parent)
        : VqQtComponents::TableView(parent)
        , m_settings(settings)
    {
        auto* model = new Logging::LogTableModel(this);
        // The model must be set before FitTimeColumn runs, since the header has no section to
        // resize until the model supplies columns.
        setModel(model);
        setItemDelegate(new Logging::LogTableItemDelegate(this));
        setRootIsDecorated(false);
        // Rows must be free to differ in height, because the selected one expands; uniform heights
        // would apply a single row's height to all.
        setUniformRowHeights(false);
        setExpandOnSelection(true);
        CreateActions();
        setContextMenuPolicy(Qt::DefaultContextMenu);
        FitTimeColumn();
    }

    void StyledLogTab::changeEvent(QEvent* event)
    {
        VqQtComponents::TableView::changeEvent(event);
        // Both changes can alter the width of the time text, so the column is measured again.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        {
            FitTimeColumn();
        }
    }

    void StyledLogTab::FitTimeColumn()
    {
        // Measured as the delegate measures a cell, so that no time is elided: the header's
        // default width cut the short date-and-time form before its time.
        constexpr int TimeColumn = 0;
        QStyleOptionViewItem option = viewOptions();
        // The option is filled by hand rather than from an index, so these flags are what make the
        // style count both the text and the icon.
        option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        int widest = 0;
        // A locale's short form may hold month names of different widths, so each month is tried.
        // Day 28 exists in every month, and like 23:59:59 it has two digits in each part.
        for (int month = 1; month <= 12; ++month)
        {
            option.text = QLocale::system().toString(QDateTime(QDate(2000, month, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
            widest = std::max(widest, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width());
        }
        // One focus margin is added on each side: a widest text of 120 with a margin of 2 gives a
        // section of 124.
        header()->resizeSection(TimeColumn, widest + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this));
    }

    void StyledLogTab::CreateActions()
    {
        m_actionSelectAll = new QAction(tr("Select All"), this);
        m_actionSelectNone = new QAction(tr("Select None"), this);
        m_actionCopySelected = new QAction(tr("Copy"), this);
        m_actionCopyAll = new QAction(tr("Copy All"), this);
        m_actionCopySelected->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(m_actionSelectAll, &QAction::triggered, this, &QAbstractItemView::selectAll);
        connect(m_actionSelectNone, &QAction::triggered, this, &QAbstractItemView::clearSelection);
        connect(m_actionCopySelected, &QAction::triggered, this, &StyledLogTab::CopySelected);
        connect(m_actionCopyAll, &QAction::triggered, this, &StyledLogTab::CopyAll);
        // The order of these calls is the order in the context menu, which lists actions().
        // Actions a subclass adds later come after them.
        addAction(m_actionSelectAll);
        addAction(m_actionSelectNone);
        addAction(m_actionCopySelected);
        addAction(m_actionCopyAll);
    }

    void StyledLogTab::contextMenuEvent(QContextMenuEvent* /*event*/)
    {
        QList<QAction*> shown = actions();
        if (selectionMode() == QAbstractItemView::SingleSelection)
        {
            // Only the local list loses the entry; the action itself stays on the widget.
            shown.removeAll(m_actionSelectAll);
        }
        // The menu is the tab's child on the heap: should the panel close or reset its tabs while the menu runs its
        // event loop, the menu goes with the tab, and one on the stack would then be freed a second time.
        const QPointer<QMenu> menu = new QMenu(this);
        menu->addActions(shown);
        menu->exec(QCursor::pos());
        // If the tab went away during exec, the menu went with it and this deletes null, which
        // does nothing. No member may be used after exec for the same reason.
        delete menu.data();
    }

    QString StyledLogTab::ConvertRowToText(const QModelIndex& row)
    {
        const QAbstractItemModel* source = model();
        return source != nullptr ? RowDisplayText(*source, row.row()) : QString();
    }

    void StyledLogTab::CopySelected()
    {
        if (model() != nullptr)
        {
            // Asking for column 0 yields one index per selected row, so a row is not copied once
            // for each of its cells.
            CopyRowsToClipboard(selectionModel()->selectedRows(0), [this](const QModelIndex& row) { return ConvertRowToText(row); }, false);
        }
    }

    void StyledLogTab::CopyAll()
    {
        if (const QAbstractItemModel* source = model())
        {
            CopyRowsToClipboard(AllRows(*source), [this](const QModelIndex& row) { return ConvertRowToText(row); }, true);
        }
    }

    // A table short enough to need no scrolling has value and maximum both 0, so it counts as
    // being at the end.
    bool StyledLogTab::IsAtMaxScroll() const { return verticalScrollBar()->value() == verticalScrollBar()->maximum(); }

    StyledTracePrintFLogPanel::StyledTracePrintFLogPanel(QWidget* parent)
        : StyledLogPanel(parent)
    {
    }

    QWidget* StyledTracePrintFLogPanel::CreateTab(const TabSettings& settings) { return new StyledTracePrintFLogTab(settings, this); }

    StyledTracePrintFLogTab::StyledTracePrintFLogTab(const TabSettings& settings, QWidget* parent)
        : StyledLogTab(settings, parent)
    {
        auto* clear = new QAction(tr("Clear"), this);
        connect(clear, &QAction::triggered, this, &StyledTracePrintFLogTab::Clear);
        addAction(clear);
        // Connecting comes last because messages can arrive from then on, and the tab must be
        // ready to take them.
        BusConnect();
    }

    // The destructor body runs before the members are destroyed, so the bus is left while the
    // buffer and its mutex still exist.
    StyledTracePrintFLogTab::~StyledTracePrintFLogTab() { BusDisconnect(); }

    bool StyledTracePrintFLogTab::OnAssert(const char* message)
    {
        // An empty result means the tab's flags do not want this kind of message. An assert brings
        // no window of its own, so the word "ASSERT" stands as its source and is also what the
        // capture filter receives.
        if (auto type = CaptureTypeForAssertOrError(settings().m_filterFlags))
        {
            LogTraceMessage(*type, "ASSERT", message, false);
        }
        return false;
    }

    bool StyledTracePrintFLogTab::OnException(const char* message)
    {
        if (auto type = CaptureTypeForAssertOrError(settings().m_filterFlags))
        {
            LogTraceMessage(*type, "EXCEPTION", message, false);
        }
        return false;
    }

    bool StyledTracePrintFLogTab::OnError(const char* window, const char* message)
    {
        if (auto type = CaptureTypeForAssertOrError(settings().m_filterFlags))
        {
            LogTraceMessage(*type, window, message, false);
        }
        return false;
    }

    bool StyledTracePrintFLogTab::OnWarning(const char* window, const char* message)
    {
        if (auto type = CaptureTypeForWarning(settings().m_filterFlags))
        {
            LogTraceMessage(*type, window, message, false);
        }
        return false;
    }

    bool StyledTracePrintFLogTab::OnPrintf(const char* window, const char* message)
    {
        // Here the type depends on the window as well as the flags, so the same text can be sorted
        // differently by its source.
        if (auto type = CaptureTypeForPrintf(settings().m_filterFlags, window))
        {
            LogTraceMessage(*type, window, message, false);
        }
        return false;
    }

    void StyledTracePrintFLogTab::LogTraceMessage(Logging::LogLine::LogType type, const char* window, const char* message, bool skipTextFilter)
    {
        // The filter runs before the lock is taken, so rejected messages never hold up other
        // threads. A null message is dropped, whereas a null window is stored as an empty one.
        if (message == nullptr || !CaptureFilterAccepts(m_settings, window, message, skipTextFilter))
        {
            return;
        }
        {
            std::lock_guard lock(m_bufferedLinesMutex);
            m_bufferedLines.emplace_back(message, window != nullptr ? window : "", type, Logging::LogLine::Now(), nullptr, 0);
        }
        // exchange returns the old value, so only the first message since the last drain queues a
        // call: a burst of 100 posts one event, not 100.
        if (!m_alreadyQueuedDrainMessage.exchange(true))
        {
            // The queued call runs on the tab's thread, where the timer and the model have to be
            // used, whichever thread logged the message.
            QMetaObject::invokeMethod(this, "ScheduleDrainMessages", Qt::QueuedConnection);
        }
    }

    // Waiting 250 ms lets a burst collect before the table is touched. With the tab as context
    // object, the timer does nothing if the tab is gone by then.
    void StyledTracePrintFLogTab::ScheduleDrainMessages() { QTimer::singleShot(250, this, &StyledTracePrintFLogTab::DrainMessages); }

    void StyledTracePrintFLogTab::DrainMessages()
    {
        // The flag is cleared before the buffer is emptied. A message arriving meanwhile is either
        // taken by the loop below or schedules another drain; clearing it afterwards could strand
        // that message until the next one came.
        m_alreadyQueuedDrainMessage.store(false);
        // Read before rows are added, because they raise the scroll bar's maximum and the view
        // would no longer seem to be at the end.
        const bool atBottom = IsAtMaxScroll();
        auto* logModel = qobject_cast<Logging::LogTableModel*>(model());
        if (logModel == nullptr)
        {
            return;
        }
        std::unique_lock lock(m_bufferedLinesMutex);
        while (!m_bufferedLines.empty())
        {
            Logging::LogLine line = std::move(m_bufferedLines.front());
            m_bufferedLines.pop_front();
            // The lock is released while the model and its views work, so logging threads do not
            // wait for the interface. A message logged on this thread during the insertion would
            // also ask for the same mutex.
            lock.unlock();
            logModel->AppendLine(line);
            lock.lock();
        }
        lock.unlock();
        logModel->CommitLines();
        // The view follows new lines only if it was at the end already, so someone reading further
        // up keeps their place.
        if (atBottom)
        {
            scrollToBottom();
        }
    }

    // Only the model is emptied. Messages still waiting in the buffer appear with the next drain.
    void StyledTracePrintFLogTab::Clear()
    {
        if (auto* logModel = qobject_cast<Logging::LogTableModel*>(model()))
        {
            logModel->Clear();
        }
    }
} // namespace VqToolsFramework::LogPanel
