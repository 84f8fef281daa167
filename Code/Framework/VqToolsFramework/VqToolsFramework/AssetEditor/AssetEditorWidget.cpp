/*
 * Builds and runs the asset editor window: a menu bar, a tab widget with one page per open asset,
 * and a status line. Requests to open an asset end in ShowOrLoad, which reuses the tab already
 * holding that asset id or makes a new one. Saving is left to the tabs; the window picks which
 * tabs to ask and acts on their dirty and refused flags. Questions and saves can run an event
 * loop, so code that spans them holds tabs by guarded pointer and looks their index up again.
 * Recent files and folders live in the user settings object, which is written to the settings
 * registry after each added path and on destruction.
 */
#include <VqToolsFramework/AssetEditor/AssetEditorWidget.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/EditorSettingsAPIBus.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/AssetEditor/AssetEditorTab.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqFramework/Asset/GenericAssetHandler.h>

#include <VqQtComponents/Components/Utilities/MarkedText.h>
#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

// Each tab reads its choice of editor once, at construction, so a change of this variable shows
// only in tabs opened afterwards.
VQ_CVAR(bool, ed_enableDPEAssetEditor, false, nullptr, VQ::ConsoleFunctorFlags::DontDuplicate | static_cast<VQ::ConsoleFunctorFlags>(1),
    "If set, enables experimental Document Property Editor for the AssetEditor");

namespace VqToolsFramework::AssetEditor
{
    namespace
    {
        // The name stays null when nothing on the bus answers for the type; the result is then
        // empty, and BuildMenus leaves such a type out of the New menu.
        VQStd::string DisplayNameOf(const VQ::Uuid& assetType)
        {
            const char* name = nullptr;
            VQ::AssetTypeInfoBus::EventResult(name, assetType, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
            return name ? VQStd::string(name) : VQStd::string();
        }

        //! The path's file name; the path itself when it cannot be normalised.
        QString FileNameOf(const VQStd::string& path)
        {
            // Works on a copy because normalising edits the string in place; when that fails the
            // copy may be half changed, so it is set back to the path as given.
            VQStd::string name = path;
            if (VQ::StringFunc::Path::Normalize(name))
            {
                VQ::StringFunc::Path::StripPath(name);
            }
            else
            {
                name = path;
            }
            return QString::fromUtf8(name.c_str());
        }

        // The root that PopulateGenericAssetTypes enumerates from, and the one class it skips by
        // id. The string is parsed once, on the first call.
        const VQ::Uuid& AssetDataTypeId()
        {
            static const VQ::Uuid id = VQ::Uuid::CreateString("{AF3F7D32-1536-422A-89F3-A11E1F5B5A9C}");
            return id;
        }
    } // namespace

    // The order of the steps matters. The serialize context must be there before the asset types
    // are collected, the types before BuildMenus turns them into New entries, and the menus before
    // the stored settings are read, since that step touches the recent files menu. The
    // currentChanged connection is made before the save actions exist, which works because no tab
    // is added until the constructor is done.
    AssetEditorWidget::AssetEditorWidget(QWidget* parent)
        : QWidget(parent)
    {
        m_nextNewAssetIndex = 1;
        m_userSettings.Clear();

        VQ::ComponentApplicationBus::BroadcastResult(m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        VQ_Assert(m_serializeContext, "Failed to retrieve serialize context.");

        setObjectName(QStringLiteral("AssetEditorWidget"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        m_tabWidget = new VqQtComponents::TabWidget(this);
        m_tabWidget->setObjectName(QStringLiteral("AssetEditorTabWidget"));
        VqQtComponents::TabWidget::applySecondaryStyle(m_tabWidget, false);
        m_tabWidget->setContentsMargins(0, 0, 0, 0);
        m_tabWidget->setTabsClosable(true);
        m_tabWidget->setMovable(true);
        connect(m_tabWidget, &QTabWidget::tabCloseRequested, this, &AssetEditorWidget::onTabCloseButtonPressed);
        connect(m_tabWidget, &QTabWidget::currentChanged, this, &AssetEditorWidget::currentTabChanged);
        layout->addWidget(m_tabWidget);

        m_statusBar = new QWidget(this);
        m_statusBar->setObjectName(QStringLiteral("AssetEditorStatusBar"));
        m_statusBar->resize(288, 32);
        m_statusBar->setWindowTitle(QCoreApplication::translate("AssetEditorStatusBar", "Form"));
        m_statusLayout = new QHBoxLayout(m_statusBar);
        m_statusLayout->setObjectName(QStringLiteral("horizontalLayout"));
        m_statusLayout->setContentsMargins(5, 5, 0, 5);
        m_statusLabel = new QLabel(m_statusBar);
        m_statusLabel->setObjectName(QStringLiteral("textEdit"));
        m_statusLabel->setTextFormat(Qt::PlainText); // statuses name the asset
        m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_statusLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_statusLabel->setMaximumHeight(20);
        m_statusLabel->setAcceptDrops(false);
        m_statusLayout->addWidget(m_statusLabel);
        layout->addWidget(m_statusBar);

        PopulateGenericAssetTypes();
        BuildMenus();

        if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            // When the registry holds no stored object, the settings stay as cleared above and the
            // window starts without recent files.
            if (registry->GetObject(m_userSettings, AssetEditorSettingsKey))
            {
                m_recentFileMenu->setEnabled(!m_userSettings.m_recentFiles.empty());
            }
        }
    }

    AssetEditorWidget::~AssetEditorWidget()
    {
        SaveSettings();
    }

    // Fills the list used for the New menu, for the open dialog's filter and for IsValidAssetType.
    // It runs before BuildMenus, which does not look at the list again later.
    void AssetEditorWidget::PopulateGenericAssetTypes()
    {
        m_genericAssetTypes.clear();
        if (!m_serializeContext)
        {
            return;
        }
        m_serializeContext->EnumerateDerived(
            [this](const VQ::SerializeContext::ClassData* classData, const VQ::Uuid&) {
                // A class takes part only if its reflection carries the asset editor attribute;
                // the root class itself is skipped even if it is enumerated.
                if (!classData || classData->m_typeId == AssetDataTypeId()
                    || !classData->FindAttribute(VQ::Crc32(VQ::SerializeContextAttributes::EnableForAssetEditor)))
                {
                    return true;
                }
                VQ::Data::AssetHandler* handler =
                    VQ::Data::AssetManager::IsReady() ? VQ::Data::AssetManager::Instance().GetHandler(classData->m_typeId) : nullptr;
                // A type without a handler is accepted, which includes the case of an asset
                // manager that is not ready. Only a type whose handler exists and is not a generic
                // one is left out.
                if (!handler || handler->RTTI_IsTypeOf(VQ::VqTypeInfo<VqFramework::GenericAssetHandlerBase>::Uuid()))
                {
                    m_genericAssetTypes.push_back(classData->m_typeId);
                }
                return true;
            },
            AssetDataTypeId(), AssetDataTypeId());

        // Sorts by the bytes of the display name, so case counts: 'Z' (90) comes before 'a' (97).
        // The comparison is unsigned because a UTF-8 lead byte such as 0xE4 is 228 that way but
        // -28 as a signed char, which would put it ahead of all ASCII letters. Types with equal
        // names keep the order in which they were enumerated.
        std::stable_sort(m_genericAssetTypes.begin(), m_genericAssetTypes.end(), [](const VQ::Uuid& a, const VQ::Uuid& b) {
            const VQStd::string nameA = DisplayNameOf(a);
            const VQStd::string nameB = DisplayNameOf(b);
            return std::lexicographical_compare(nameA.begin(), nameA.end(), nameB.begin(), nameB.end(),
                [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
        });
    }

    void AssetEditorWidget::BuildMenus()
    {
        auto* menuBar = new QMenuBar();
        // The bar is made without a parent; handing it to the layout makes it a child of this
        // widget. The constructor must have installed the layout by then.
        layout()->setMenuBar(menuBar);

        QMenu* fileMenu = menuBar->addMenu(tr("&文件"));
        m_createNewAssetMenu = fileMenu->addMenu(tr("&新建"));
        for (const VQ::Uuid& assetType : m_genericAssetTypes)
        {
            const VQStd::string name = DisplayNameOf(assetType);
            if (name.empty())
            {
                continue;
            }
            QAction* action = m_createNewAssetMenu->addAction(QString::fromUtf8(name.c_str()));
            // The type is captured by value because the action outlives the loop. A default id is
            // passed as the requester, since no other part of the editor asked for this asset.
            connect(action, &QAction::triggered, this, [this, assetType]() { CreateAsset(assetType, VQ::Uuid()); });
        }

        QAction* openAction = fileMenu->addAction(QStringLiteral("&打开"));
        connect(openAction, &QAction::triggered, this, &AssetEditorWidget::OpenAssetWithDialog);

        m_recentFileMenu = fileMenu->addMenu(QStringLiteral("打开最近"));
        // The entries are built each time the menu is about to open, so they follow the settings
        // and what the asset system can resolve at that moment.
        connect(m_recentFileMenu, &QMenu::aboutToShow, this, &AssetEditorWidget::PopulateRecentMenu);

        m_saveAssetAction = fileMenu->addAction(QStringLiteral("&保存"));
        m_saveAssetAction->setShortcut(QKeySequence::Save);
        m_saveAssetAction->setEnabled(false);
        connect(m_saveAssetAction, &QAction::triggered, this, &AssetEditorWidget::SaveAsset);

        m_saveAssetAsAction = fileMenu->addAction(QStringLiteral("&另存为"));
        m_saveAssetAsAction->setShortcut(QKeySequence::SaveAs);
        m_saveAssetAsAction->setEnabled(false);
        connect(m_saveAssetAsAction, &QAction::triggered, this, &AssetEditorWidget::SaveAssetAs);

        m_saveAllAction = fileMenu->addAction(QStringLiteral("Save All"));
        m_saveAllAction->setEnabled(false);
        connect(m_saveAllAction, &QAction::triggered, this, &AssetEditorWidget::SaveAll);

        QMenu* viewMenu = menuBar->addMenu(tr("&视图"));
        connect(viewMenu->addAction(QStringLiteral("&全部展开")), &QAction::triggered, this, &AssetEditorWidget::ExpandAll);
        connect(viewMenu->addAction(QStringLiteral("&全部折叠")), &QAction::triggered, this, &AssetEditorWidget::CollapseAll);
    }

    // Lets the user pick one of the generic asset types. A cancelled dialog, or a picked entry
    // that is not a product, changes nothing.
    void AssetEditorWidget::OpenAssetWithDialog()
    {
        auto selection = AssetBrowser::AssetSelectionModel::AssetTypeSelection(m_genericAssetTypes, false, false);
        EditorRequestBus::Broadcast(&EditorRequests::OpenAssetPicker, selection);
        if (!selection.IsValid())
        {
            return;
        }
        const auto* product = dynamic_cast<const AssetBrowser::ProductAssetBrowserEntry*>(selection.GetResult());
        if (!product)
        {
            return;
        }
        // The entry is the asset browser tree's: bringing a tab forward or loading runs outside code, which may have
        // the tree drop it. What is remembered of the pick is read before.
        const VQ::Data::AssetType assetType = product->GetAssetType();
        const VQStd::string fullPath(product->GetFullPath().Native());
        // The id and the name are read from the entry while the arguments are evaluated, before
        // the call can run outside code; the entry is not touched afterwards.
        ShowOrLoad(product->GetAssetId(), assetType, QString::fromUtf8(product->GetName().c_str()));
        AddRecentPath(assetType, fullPath);
    }

    // Used by the recent files menu. A path the asset system does not know as a source is ignored
    // and stays in the list.
    void AssetEditorWidget::OpenAssetFromPath(const VQStd::string& fullPath)
    {
        VQ::Data::AssetInfo sourceInfo;
        VQStd::string watchFolder;
        bool found = false;
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &AssetSystem::AssetSystemRequest::GetSourceInfoBySourcePath, fullPath.c_str(), sourceInfo, watchFolder);
        if (!found)
        {
            return;
        }
        const QString name = FileNameOf(fullPath);
        VQ::Data::AssetInfo catalogInfo;
        // The asset type comes from the catalog, looked up by the source's id. It matters only
        // when a new tab has to load the asset; an existing tab is found by id alone.
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(
            catalogInfo, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, sourceInfo.m_assetId);
        ShowOrLoad(sourceInfo.m_assetId, catalogInfo.m_assetType, name);
    }

    void AssetEditorWidget::OpenAsset(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        VQ::Data::AssetInfo info;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, asset.GetId());
        // An empty relative path means the catalog gave no entry for the id; nothing is opened and
        // nothing is remembered.
        if (info.m_relativePath.empty())
        {
            return;
        }
        VQStd::string fullSourcePath;
        // The answer arrives through the last argument. If nobody fills it in, the path stays
        // empty and AddRecentPath leaves the recent files and folders as they were.
        AssetSystem::AssetSystemRequestBus::Broadcast(
            &AssetSystem::AssetSystemRequest::GetFullSourcePathFromRelativeProductPath, info.m_relativePath, fullSourcePath);
        AddRecentPath(asset.GetType(), fullSourcePath);
        ShowOrLoad(asset.GetId(), asset.GetType(), FileNameOf(info.m_relativePath));
    }

    // Keeps an asset from being opened in two tabs. An existing tab is only brought forward, not
    // loaded again, so unsaved edits in it survive.
    void AssetEditorWidget::ShowOrLoad(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType, const QString& name)
    {
        if (AssetEditorTab* existing = FindTabForAsset(assetId))
        {
            SetCurrentTab(existing);
            return;
        }
        MakeNewTab(name)->LoadAsset(assetId, assetType, name);
    }

    void AssetEditorWidget::CreateAsset(VQ::Data::AssetType assetType, const VQ::Uuid& observerToken)
    {
        // The counter only goes up: the first new asset is "New Asset 1", the next "New Asset 2",
        // even if the first tab is closed by then.
        const QString name = tr("New Asset %1").arg(m_nextNewAssetIndex++);
        MakeNewTab(name)->CreateAsset(assetType, name, observerToken);
    }

    // Returns an empty tab; the caller then calls LoadAsset or CreateAsset on it. Both signals are
    // connected before that, so an event raised during the load reaches the window. The tab widget
    // is passed as the parent because the tab finds this window through it.
    AssetEditorTab* AssetEditorWidget::MakeNewTab(const QString& name)
    {
        auto* tab = new AssetEditorTab(m_tabWidget);
        m_tabWidget->addTab(tab, VqQtComponents::EscapeMnemonics(name)); // an asset's name marks no mnemonic
        connect(tab, &AssetEditorTab::OnAssetSaveFailedSignal, this, &AssetEditorWidget::OnAssetSaveFailed);
        connect(tab, &AssetEditorTab::OnAssetOpenedSignal, this, &AssetEditorWidget::OnAssetOpened);
        return tab;
    }

    // Null for an index outside the range, including the -1 that currentIndex gives when there are
    // no tabs, so callers test the result and not the index.
    AssetEditorTab* AssetEditorWidget::TabAt(int index) const
    {
        return qobject_cast<AssetEditorTab*>(m_tabWidget->widget(index));
    }

    AssetEditorTab* AssetEditorWidget::FindTabForAsset(const VQ::Data::AssetId& assetId) const
    {
        for (int i = 0; i < m_tabWidget->count(); ++i)
        {
            AssetEditorTab* tab = TabAt(i);
            if (tab && tab->GetAssetId() == assetId)
            {
                return tab;
            }
        }
        return nullptr;
    }

    void AssetEditorWidget::SetCurrentTab(AssetEditorTab* tab)
    {
        m_tabWidget->setCurrentWidget(tab);
    }

    // A dirty asset named Rock is shown as "Rock*". The star is added after escaping, and a tab
    // that is no longer in the widget is ignored.
    void AssetEditorWidget::UpdateTabTitle(AssetEditorTab* tab)
    {
        const int index = m_tabWidget->indexOf(tab);
        if (index >= 0)
        {
            const QString name = VqQtComponents::EscapeMnemonics(tab->GetAssetName());
            m_tabWidget->setTabText(index, tab->IsDirty() ? name + QStringLiteral("*") : name);
        }
    }

    // Deletes the page at once. Removing a tab from a QTabWidget does not delete its page, and the
    // pointer has to be fetched first because the index means another tab, or none, after the
    // removal.
    void AssetEditorWidget::RemoveTabAt(int index)
    {
        QWidget* tab = m_tabWidget->widget(index);
        m_tabWidget->removeTab(index);
        delete tab;
    }

    // Finds the tab by identity, so it works after tabs were moved or closed; a tab already
    // removed gives -1 and nothing happens.
    void AssetEditorWidget::CloseTab(AssetEditorTab* tab)
    {
        const int index = m_tabWidget->indexOf(tab);
        if (index >= 0)
        {
            RemoveTabAt(index);
        }
    }

    void AssetEditorWidget::CloseTabAndContainerIfEmpty(AssetEditorTab* tab)
    {
        CloseTab(tab);
        if (m_tabWidget->count() == 0)
        {
            CloseOnNextTick();
        }
    }

    // Puts the closing off until control is back in the event loop, so a tab whose save callback
    // asked for it is not removed while its own code is still running.
    void AssetEditorWidget::CloseOnNextTick()
    {
        // Only the tabs there now go: an asset opened before the turn ends keeps its tab and the window.
        QList<QPointer<QWidget>> closing;
        for (int i = 0; i < m_tabWidget->count(); ++i)
        {
            closing.append(m_tabWidget->widget(i));
        }
        // With this widget as the timer's context, the call is dropped if the window is destroyed
        // first. Tabs deleted in the meantime read as null in the list and are skipped.
        QTimer::singleShot(0, this, [this, closing]() {
            for (auto it = closing.crbegin(); it != closing.crend(); ++it)
            {
                const int index = *it ? m_tabWidget->indexOf(it->data()) : -1;
                if (index >= 0)
                {
                    // The page leaves the tab widget now, so the count below is right, but the
                    // object itself is deleted on a later pass of the event loop.
                    m_tabWidget->removeTab(index);
                    (*it)->deleteLater();
                }
            }
            if (m_tabWidget->count() == 0)
            {
                CloseContainer();
            }
        });
    }

    // Closes the widget two levels up, the one that holds this window's parent. If either level is
    // missing nothing is closed.
    void AssetEditorWidget::CloseContainer()
    {
        if (QWidget* holder = parentWidget() ? parentWidget()->parentWidget() : nullptr)
        {
            holder->close();
        }
    }

    void AssetEditorWidget::SaveAsset()
    {
        if (AssetEditorTab* tab = TabAt(m_tabWidget->currentIndex()))
        {
            tab->SaveAsset();
        }
    }

    void AssetEditorWidget::SaveAssetAs()
    {
        if (AssetEditorTab* tab = TabAt(m_tabWidget->currentIndex()))
        {
            tab->SaveAsDialog();
        }
    }

    void AssetEditorWidget::SaveAll()
    {
        // A save may close tabs (a listener of its failure, or a wait for source control that runs queued work),
        // moving the rest up: the walk goes over the tabs there were when it began, so that none is passed over.
        QList<QPointer<AssetEditorTab>> saving;
        for (int i = 0; i < m_tabWidget->count(); ++i)
        {
            saving.append(TabAt(i));
        }
        for (const QPointer<AssetEditorTab>& tab : saving)
        {
            // Two checks are needed: the guarded pointer is null for a deleted tab, while indexOf
            // gives -1 for one that was removed and still awaits its deletion. The dirty flag is
            // read here, not when the list was made, because an earlier save may have changed it.
            if (tab && m_tabWidget->indexOf(tab.data()) >= 0 && tab->IsDirty())
            {
                // The result is not used, so a save that fails does not keep the remaining tabs
                // from being saved.
                tab->SaveAsset();
            }
        }
    }

    bool AssetEditorWidget::SaveAssetToPath(VQStd::string_view assetPath)
    {
        AssetEditorTab* tab = TabAt(m_tabWidget->currentIndex());
        VQ_Assert(tab, "There is no asset to save.");
        // The check stays beside the assertion so that a build in which assertions do not stop the
        // program still returns false instead of using a null tab.
        if (!tab)
        {
            return false;
        }
        tab->SaveAsset();
        return tab->SaveAssetToPath(assetPath);
    }

    // Asks about each dirty tab and closes the window once all are settled. False means the user
    // cancelled. True means nobody cancelled, not that every save is finished: a save waiting for
    // its file calls back later.
    bool AssetEditorWidget::SaveAllAndClose()
    {
        for (int i = m_tabWidget->count() - 1; i >= 0; --i)
        {
            if (AssetEditorTab* tab = TabAt(i))
            {
                // Clears answers left from an earlier attempt; otherwise an old refusal would
                // count as settled and the window could close over edits made since.
                tab->ClearUserRefusedSaveFlag();
            }
        }
        if (m_tabWidget->count() == 0)
        {
            CloseContainer();
            return true;
        }
        // Runs once for each tab that was saved or refused, and closes only when no tab is both
        // dirty and unrefused. With dirty tabs A, B and C, asked from the last: C is saved, A and
        // B are still open questions, so it returns; B is refused, A remains; once A is settled
        // too, the closing is scheduled. The window is held by guarded pointer because a pending
        // save may outlive it.
        const VQStd::function<void()> closeWhenAllHandled = [window = QPointer<AssetEditorWidget>(this)]() {
            if (!window)
            {
                return;
            }
            for (int i = 0; i < window->m_tabWidget->count(); ++i)
            {
                AssetEditorTab* tab = window->TabAt(i);
                if (tab && tab->IsDirty() && !tab->UserRefusedSave())
                {
                    return;
                }
            }
            window->CloseOnNextTick();
        };
        // Each question runs an event loop in which tabs may close and the rest move up: the walk goes over the tabs
        // there were when it began, by identity, so that none is asked twice or passed over.
        QList<QPointer<AssetEditorTab>> asking;
        for (int i = m_tabWidget->count() - 1; i >= 0; --i)
        {
            asking.append(TabAt(i));
        }
        for (const QPointer<AssetEditorTab>& tab : asking)
        {
            // A cancel ends the questions at once. Tabs already saved stay saved, and the
            // cancelled tab, still dirty and not refused, makes the callback return early if an
            // earlier save completes later.
            if (tab && m_tabWidget->indexOf(tab.data()) >= 0 && tab->IsDirty() && !tab->TrySaveAsset(closeWhenAllHandled))
            {
                return false;
            }
        }
        return true;
    }

    void AssetEditorWidget::ExpandAll()
    {
        for (int i = 0; i < m_tabWidget->count(); ++i)
        {
            if (AssetEditorTab* tab = TabAt(i))
            {
                tab->ExpandAll();
            }
        }
    }

    void AssetEditorWidget::CollapseAll()
    {
        for (int i = 0; i < m_tabWidget->count(); ++i)
        {
            if (AssetEditorTab* tab = TabAt(i))
            {
                tab->CollapseAll();
            }
        }
    }

    bool AssetEditorWidget::IsValidAssetType(const VQ::Data::AssetType& assetType) const
    {
        return std::find(m_genericAssetTypes.begin(), m_genericAssetTypes.end(), assetType) != m_genericAssetTypes.end();
    }

    // The one place where the window adds a path. It refreshes the menu's state and writes the
    // settings straight away, so the list does not depend on an orderly shutdown.
    void AssetEditorWidget::AddRecentPath(const VQ::Data::AssetType& assetType, const VQStd::string& path)
    {
        m_userSettings.AddRecentPath(assetType, path);
        UpdateRecentFileListState();
        SaveSettings();
    }

    QString AssetEditorWidget::GetRecentPathForAssetType(const VQ::Data::AssetType& assetType) const
    {
        return QString::fromUtf8(m_userSettings.GetRecentPathForAssetType(assetType).c_str());
    }

    // Needed apart from PopulateRecentMenu: a disabled menu cannot be opened, so its aboutToShow
    // would never come to enable it after the first file is added.
    void AssetEditorWidget::UpdateRecentFileListState()
    {
        m_recentFileMenu->setEnabled(!m_userSettings.m_recentFiles.empty());
    }

    // Lists files by their relative product path. A file the asset system cannot resolve is left
    // out of the menu but kept in the settings, so it shows up again once it resolves.
    void AssetEditorWidget::PopulateRecentMenu()
    {
        m_recentFileMenu->clear();
        if (m_userSettings.m_recentFiles.empty())
        {
            m_recentFileMenu->setEnabled(false);
            return;
        }
        m_recentFileMenu->setEnabled(true);
        for (const VQStd::string& fullPath : m_userSettings.m_recentFiles)
        {
            VQStd::string relativePath;
            bool found = false;
            AssetSystem::AssetSystemRequestBus::BroadcastResult(
                found, &AssetSystem::AssetSystemRequest::GetRelativeProductPathFromFullSourceOrProductPath, fullPath, relativePath);
            if (!found)
            {
                continue;
            }
            QAction* action = m_recentFileMenu->addAction(VqQtComponents::EscapeMnemonics(QString::fromUtf8(relativePath.c_str())));
            // The full path is copied into the action, since opening needs it rather than the
            // label, and the settings list may change while the action exists.
            connect(action, &QAction::triggered, this, [this, fullPath]() { OpenAssetFromPath(fullPath); });
        }
    }

    // Save follows the current tab, Save All any tab, and Save As needs only a tab to be there.
    // With a clean current tab and a dirty one behind it, Save is off while Save As and Save All
    // are on.
    void AssetEditorWidget::UpdateSaveMenuActionsStatus()
    {
        if (m_tabWidget->count() == 0)
        {
            m_saveAssetAction->setEnabled(false);
            m_saveAssetAsAction->setEnabled(false);
            m_saveAllAction->setEnabled(false);
            return;
        }
        bool anyDirty = false;
        for (int i = 0; i < m_tabWidget->count(); ++i)
        {
            AssetEditorTab* tab = TabAt(i);
            anyDirty = anyDirty || (tab && tab->IsDirty());
        }
        m_saveAllAction->setEnabled(anyDirty);
        if (AssetEditorTab* current = qobject_cast<AssetEditorTab*>(m_tabWidget->currentWidget()))
        {
            m_saveAssetAction->setEnabled(current->IsDirty());
            m_saveAssetAsAction->setEnabled(true);
        }
    }

    void AssetEditorWidget::SetStatusText(const QString& text)
    {
        m_statusLabel->setText(text);
    }

    void AssetEditorWidget::ShowAddAssetMenu(const QToolButton* button)
    {
        // Blocks until the menu closes. The chosen entry starts the new asset through its own
        // triggered handler, so the returned action is not needed.
        m_createNewAssetMenu->exec(button->mapToGlobal(button->rect().bottomLeft()));
    }

    // Does nothing without a registry. A failed write of the object is only logged, and the
    // request to save the registry file is still sent.
    void AssetEditorWidget::SaveSettings()
    {
        auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        if (!registry)
        {
            return;
        }
        if (!registry->SetObject(AssetEditorSettingsKey, m_userSettings))
        {
            VQ_Printf("AssetEditorWidget", "Failed to set registry object");
        }
        EditorSettingsAPIBus::Broadcast(&EditorSettingsAPIRequests::SaveSettingsRegistryFile);
    }

    void AssetEditorWidget::OnAssetSaveFailed(const VQStd::string& error)
    {
        Q_EMIT OnAssetSaveFailedSignal(error);
    }

    void AssetEditorWidget::OnAssetOpened(const VQ::Data::Asset<VQ::Data::AssetData>& asset)
    {
        Q_EMIT OnAssetOpenedSignal(asset);
    }

    void AssetEditorWidget::currentTabChanged(int /*newCurrentIndex*/)
    {
        // Also runs when the first tab is added and when the last one goes, which is how the save
        // actions are turned off in an empty window.
        UpdateSaveMenuActionsStatus();
    }

    // A clean tab is closed at once; a dirty one is first asked about and closed from the
    // callback. The refused flag is cleared before, so that only the answer given now counts.
    void AssetEditorWidget::onTabCloseButtonPressed(int tabIndexToClose)
    {
        AssetEditorTab* tab = TabAt(tabIndexToClose);
        if (!tab)
        {
            return;
        }
        tab->ClearUserRefusedSaveFlag();
        if (tab->IsDirty())
        {
            const QPointer<AssetEditorTab> guard(tab);
            tab->TrySaveAsset([this, guard]() {
                // The callback may come much later, after a save has finished, so the tab is held
                // by guarded pointer and closed by identity, not by the index of the click. A tab
                // that is dirty again by then, and was not refused, stays open.
                if (guard && (!guard->IsDirty() || guard->UserRefusedSave()))
                {
                    CloseTab(guard);
                }
            });
            return;
        }
        RemoveTabAt(tabIndexToClose);
    }
} // namespace VqToolsFramework::AssetEditor
