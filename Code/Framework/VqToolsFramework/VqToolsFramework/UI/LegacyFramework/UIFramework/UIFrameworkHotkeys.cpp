// The hotkey registry of the tools framework and its preferences page.

#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFramework.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFrameworkPreferences.h>

#include <VqCore/Debug/Report.h>

#include <QAction>
#include <QHeaderView>
#include <QTabWidget>

namespace VqToolsFramework
{
    // The key text is parsed once and handed to each bound action. An empty key gives an empty
    // sequence, which removes the shortcut from the actions. The pointers in the set must be live,
    // which holds because ForgetAction takes an action out when it is destroyed.
    void Framework::HotkeyData::SelfBindActions()
    {
        const QKeySequence sequence(QString::fromUtf8(m_desc.m_currentKey.c_str()), QKeySequence::NativeText);
        for (QAction* action : m_actionsBound)
        {
            action->setShortcut(sequence);
            switch (m_desc.m_scope)
            {
            case HotkeyDescription::WidgetScope:
                action->setShortcutContext(Qt::WidgetShortcut);
                break;
            case HotkeyDescription::WindowScope:
                action->setShortcutContext(Qt::WindowShortcut);
                break;
            case HotkeyDescription::ApplicationScope:
                action->setShortcutContext(Qt::ApplicationShortcut);
                break;
            // The scope is a plain int, so values outside the enum, such as the default 0, land
            // here and leave the action's context as it was.
            default:
                break;
            }
        }
    }

    // An unordered_map keeps its elements in place when it rehashes, so the returned pointer
    // survives later registrations.
    const Framework::HotkeyData* Framework::FindHotkey(VQ::u32 hotkeyId) const
    {
        const auto found = m_hotkeys.find(hotkeyId);
        return found == m_hotkeys.end() ? nullptr : &found->second;
    }

    void Framework::RegisterHotkey(const HotkeyDescription& desc)
    {
        if (m_hotkeys.empty())
        {
            // Up to four entries per bucket on average are accepted before a rehash: 40 hotkeys
            // need at least 10 buckets. Setting this while the registry is empty means it applies
            // from the first insertion on.
            m_hotkeys.max_load_factor(4.0f);
            m_actionToHotkey.max_load_factor(4.0f);
        }
        // For an id already present emplace changes nothing, so the key and the bound actions of
        // the existing entry survive a second registration.
        m_hotkeys.emplace(desc.m_hotkeyId, HotkeyData{ desc, {} });
    }

    void Framework::RegisterActionToHotkey(VQ::u32 hotkeyId, QAction* action)
    {
        const auto hotkey = m_hotkeys.find(hotkeyId);
        if (hotkey == m_hotkeys.end())
        {
            VQ_Assert(false, "Hotkey not found in register - call RegisterHotkey first!");
            return;
        }
        if (!action)
        {
            return;
        }
        // An action belongs to at most one hotkey. To move it to another, call
        // UnregisterActionFromHotkey first.
        if (m_actionToHotkey.count(action) != 0)
        {
            VQ_Assert(false, "You may not register the same action twice");
            return;
        }
        // The set and the reverse map change together: SelfBindActions walks the set, while
        // ForgetAction starts from the action and needs the map to find its hotkey.
        hotkey->second.m_actionsBound.insert(action);
        m_actionToHotkey[action] = hotkeyId;
        action->setShortcut(QKeySequence(QString::fromUtf8(hotkey->second.m_desc.m_currentKey.c_str()), QKeySequence::NativeText));
        // The action is captured while it is whole: by the time destroyed() is emitted only its QObject
        // part is left, and casting that back to a QAction would name an object that is gone.
        connect(action, &QObject::destroyed, this, [this, action] { ForgetAction(action); });
    }

    // The pointer serves purely as a lookup key and is not dereferenced, because on the
    // destroyed() path the QAction part no longer exists.
    void Framework::ForgetAction(QAction* action)
    {
        const auto bound = m_actionToHotkey.find(action);
        if (bound == m_actionToHotkey.end())
        {
            VQ_Assert(false, "Could not find registered action!");
            return;
        }
        // The id is copied out first, since erasing the entry invalidates the iterator.
        const VQ::u32 hotkeyId = bound->second;
        m_actionToHotkey.erase(bound);
        const auto hotkey = m_hotkeys.find(hotkeyId);
        if (hotkey == m_hotkeys.end())
        {
            VQ_Assert(false, "ForgetAction - hotkey not found in register - call RegisterHotkey first!");
            return;
        }
        hotkey->second.m_actionsBound.erase(action);
    }

    void Framework::UnregisterActionFromHotkey(QAction* action)
    {
        if (m_actionToHotkey.count(action) != 0)
        {
            // Without this, the later destruction of the action would call ForgetAction again for
            // an entry already removed and raise its assert. The lookup above also keeps null and
            // unregistered pointers away from disconnect.
            disconnect(action, &QObject::destroyed, this, nullptr);
        }
        ForgetAction(action);
    }

    VQPreferencesItem* Framework::CreateHotkeyItem(HotkeyData& hotkey)
    {
        // The item gets a copy to edit and the address of the registry entry to write back to.
        // That address stays good while the page is open, as map elements don't move.
        auto* item = new VQPreferencesItem(hotkey, &hotkey);
        item->setFlags(Qt::ItemIsEnabled);
        item->setToolTip(QStringLiteral("Double-click to change hotkey assignment"));
        return item;
    }

    void Framework::PopulateTheModel(VQPreferencesDataModel* model)
    {
        // The map has no defined order, so the order of categories on the page isn't fixed;
        // AddItem is what keeps the rows of one category together. The model takes ownership of
        // the items.
        for (auto& [id, hotkey] : m_hotkeys)
        {
            model->AddItem(CreateHotkeyItem(hotkey));
        }
    }

    void Framework::ApplyModelToLive(VQPreferencesDataModel* model)
    {
        if (model)
        {
            model->ApplyToLive();
        }
    }

    void Framework::PreferencesOpening(QTabWidget* tabWidget)
    {
        // A page still open from an earlier call is dropped with its unsaved edits, so there is
        // one page at a time.
        PreferencesClosing();
        m_preferencesView = new VQPreferencesView(tabWidget);
        // The model is a child of the view, so deleting the view frees the model and its items
        // too. It also gives the model a widget to use as parent for its questions.
        m_preferencesModel = new VQPreferencesDataModel(m_preferencesView);
        PopulateTheModel(m_preferencesModel);
        if (tabWidget)
        {
            tabWidget->addTab(m_preferencesView, QStringLiteral("Hotkeys"));
        }
        m_preferencesView->setModel(m_preferencesModel);
        m_preferencesView->horizontalHeader()->setStretchLastSection(true);
        m_preferencesView->resizeColumnsToContents();
        // This comes after resizeColumnsToContents, which would otherwise replace the fixed width.
        m_preferencesView->setColumnWidth(VQPreferencesDataModel::CurrentHotkeyColumn, 150);
    }

    void Framework::PreferencesAccepted()
    {
        // Applying must come before closing, which destroys the model. If the host has already
        // destroyed the page, the pointer is null and nothing is written.
        ApplyModelToLive(m_preferencesModel);
        PreferencesClosing();
    }

    void Framework::PreferencesRejected()
    {
        PreferencesClosing();
    }

    VQPreferencesView* Framework::GetPreferencesView() const
    {
        return m_preferencesView;
    }

    VQPreferencesDataModel* Framework::GetPreferencesModel() const
    {
        return m_preferencesModel;
    }

    void Framework::PreferencesClosing()
    {
        // If the tab widget has already destroyed the page, the QPointer is null and the delete
        // does nothing.
        delete m_preferencesView.data();
        m_preferencesView = nullptr;
        m_preferencesModel = nullptr;
    }

    void Framework::PreferencesRevertToDefault()
    {
        if (m_preferencesModel)
        {
            m_preferencesModel->RevertToDefault();
        }
    }
} // namespace VqToolsFramework
