/*
 * Builds the panel's widgets and keeps the settings table in step with the open tabs. A tab enters
 * through AddLogTab, whether LoadState restores it or the add button asks for it. Its table entry
 * leaves through the widget's destroyed signal, so the code that closes tabs only has to delete
 * the widget. Saving combines the order shown by the tab widget with the settings in the table.
 */
#include <VqToolsFramework/UI/Logging/BaseLogPanel.h>

#include <VqToolsFramework/UI/Logging/LogPanelLayout.h>
#include <VqToolsFramework/UI/Logging/NewLogTabDialog.h>

#include <VqQtComponents/Components/Utilities/MarkedText.h>
#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>

namespace VqToolsFramework::LogPanel
{
    struct BaseLogPanel::Impl
    {
        VqQtComponents::TabWidget* tabWidget = nullptr;
        VQ::u32 m_storageID = 0;
        TabSettingsTable m_settingsForTabs;
    };

    BaseLogPanel::BaseLogPanel(QWidget* parent)
        : QWidget(parent)
        , m_impl(std::make_unique<Impl>())
    {
        auto* layout = new LogPanelLayout(this);
        setLayout(layout);

        m_impl->tabWidget = new VqQtComponents::TabWidget(this);
        m_impl->tabWidget->setObjectName(QStringLiteral("tabWidget"));
        m_impl->tabWidget->setTabsClosable(true);
        m_impl->tabWidget->setMovable(true);
        layout->addWidget(m_impl->tabWidget);

        auto* buttonBar = new QWidget(this);
        auto* buttons = new QHBoxLayout(buttonBar);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto* copyAll = new QPushButton(QIcon(QStringLiteral(":/stylesheet/img/logging/copy.svg")), tr("复制全部"), buttonBar);
        auto* reset = new QPushButton(QIcon(QStringLiteral(":/stylesheet/img/logging/reset.svg")), tr("重置"), buttonBar);
        auto* add = new QPushButton(QIcon(QStringLiteral(":/stylesheet/img/logging/add-filter.svg")), tr("添加..."), buttonBar);
        buttons->addWidget(copyAll);
        buttons->addWidget(reset);
        buttons->addWidget(add);
        layout->addWidget(buttonBar);

        // The bar is as high as the row of tab titles it sits on.
        {
            // A bar without tabs has no title to measure, so a throwaway page is added for the
            // size hint. removeTab detaches a page without deleting it, so this stack object is
            // destroyed just once, at the closing brace.
            QWidget sample;
            m_impl->tabWidget->addTab(&sample, QString());
            buttonBar->setFixedHeight(m_impl->tabWidget->tabBar()->sizeHint().height());
            m_impl->tabWidget->removeTab(0);
        }
        layout->setContentsMargins(0, 0, 0, 0);

        connect(m_impl->tabWidget, &QTabWidget::tabCloseRequested, this, &BaseLogPanel::onTabClosed);
        connect(add, &QPushButton::clicked, this, &BaseLogPanel::onAddClicked);
        connect(reset, &QPushButton::clicked, this, &BaseLogPanel::onResetClicked);
        connect(copyAll, &QPushButton::clicked, this, &BaseLogPanel::onCopyAllClicked);

        // Without a parent layout the panel stays where it is and its owner has to place it.
        if (parent != nullptr && parent->layout() != nullptr)
        {
            parent->layout()->addWidget(this);
        }
    }

    // The order of teardown matters: this body runs first, then m_impl is freed, and only then
    // does the QWidget base delete the child tabs. Their destroyed signals would otherwise run the
    // lambda from AddLogTab on a table that is gone.
    BaseLogPanel::~BaseLogPanel()
    {
        // Tabs destroyed with the panel must not reach back into the table.
        for (auto& [tab, settings] : m_impl->m_settingsForTabs)
        {
            disconnect(tab, &QObject::destroyed, this, nullptr);
        }
    }

    void BaseLogPanel::Reflect(VQ::ReflectContext* context) { SavedState::Reflect(context); }

    void BaseLogPanel::SetStorageID(VQ::u32 id) { m_impl->m_storageID = id; }

    bool BaseLogPanel::LoadState()
    {
        // Read before anything is removed, so that a failed load leaves the open tabs alone.
        const std::optional<VQStd::vector<TabSettings>> saved = LoadSavedTabs(m_impl->m_storageID);
        if (!saved)
        {
            return false;
        }
        RemoveAllTabs();
        for (const TabSettings& settings : *saved)
        {
            AddLogTab(settings);
        }
        return true;
    }

    // The user can drag tabs, so their order is taken from the tab widget and not from the table.
    void BaseLogPanel::SaveState() { SaveTabs(m_impl->m_storageID, TabsInShownOrder(*m_impl->tabWidget, m_impl->m_settingsForTabs)); }

    int BaseLogPanel::GetTabWidgetCount() const { return m_impl->tabWidget->count(); }

    QWidget* BaseLogPanel::GetTabWidgetAtIndex(int index) const
    {
        if (index < 0 || index >= m_impl->tabWidget->count())
        {
            return nullptr;
        }
        return m_impl->tabWidget->widget(index);
    }

    VqQtComponents::TabWidget* BaseLogPanel::GetTabWidget() const { return m_impl->tabWidget; }

    void BaseLogPanel::AddLogTab(const TabSettings& settings)
    {
        QWidget* tab = CreateTab(settings);
        // A panel may decline to make a tab; then neither a title nor a table entry is added.
        if (tab == nullptr)
        {
            return;
        }
        // The user's name for the tab: a '&' in it marks no mnemonic.
        const int index = m_impl->tabWidget->addTab(
            tab, VqQtComponents::EscapeMnemonics(QString::fromUtf8(settings.m_tabName.data(), static_cast<int>(settings.m_tabName.size()))));
        VqQtComponents::TabWidget::applySecondaryStyle(m_impl->tabWidget, true);
        m_impl->tabWidget->setCurrentIndex(index);
        // Keyed by the widget and not by its index, since an index changes when tabs are moved or
        // closed.
        m_impl->m_settingsForTabs[tab] = settings;
        // The signal comes from QObject's destructor, when the tab is no longer a QWidget: use the
        // pointer only as the key to erase.
        connect(tab, &QObject::destroyed, this, [this](QObject* gone) { m_impl->m_settingsForTabs.erase(gone); });
        // CreateTab promises just a QWidget, so the signal is looked up by name at run time, and a
        // tab without it is still accepted. The text must be the normalized signature, without
        // const or reference, or the lookup misses.
        if (tab->metaObject()->indexOfSignal("onLinkActivated(QString)") >= 0)
        {
            connect(tab, SIGNAL(onLinkActivated(QString)), this, SIGNAL(onLinkActivated(QString)));
        }
    }

    QSize BaseLogPanel::minimumSize() const { return layout()->minimumSize(); }

    void BaseLogPanel::RemoveAllTabs()
    {
        // Index 0 is taken each time because removal shifts the later tabs down. Deleting the
        // widget also erases its table entry through the destroyed signal.
        while (m_impl->tabWidget->count() > 0)
        {
            QWidget* tab = m_impl->tabWidget->widget(0);
            m_impl->tabWidget->removeTab(0);
            delete tab;
        }
    }

    void BaseLogPanel::onTabClosed(int index)
    {
        // Fetched before removeTab, after which the same index names the next tab or none.
        QWidget* tab = m_impl->tabWidget->widget(index);
        m_impl->tabWidget->removeTab(index);
        delete tab;
    }

    void BaseLogPanel::onAddClicked(bool /*checked*/)
    {
        if (const std::optional<TabSettings> settings = AskForNewTab(this))
        {
            AddLogTab(*settings);
        }
    }

    void BaseLogPanel::onResetClicked(bool /*checked*/)
    {
        // Done before the signal, so a listener finds no tabs left and can add its own set.
        RemoveAllTabs();
        Q_EMIT TabsReset();
    }

    void BaseLogPanel::onCopyAllClicked()
    {
        if (QWidget* current = m_impl->tabWidget->currentWidget())
        {
            // The tab is known only as a QWidget here, so the slot is called by name. Being
            // queued, it runs after the click handler has returned, and Qt drops it if the tab is
            // deleted first.
            QMetaObject::invokeMethod(current, "CopyAll", Qt::QueuedConnection);
        }
    }
} // namespace VqToolsFramework::LogPanel
