/*
 * Holds the table model, its items and the view through which hotkeys are edited before they reach
 * the registry. Each item pairs an editable copy with a pointer to its live entry; the model owns
 * the items but not those entries, which must outlive them. Key changes and reverts touch the
 * copies and announce themselves through dataChanged, and ApplyToLive then pushes the copies out
 * and rebinds the actions. Conflict questions run a nested event loop, in which the page, and with
 * it the model, may be destroyed, so the code that asks checks that the model still exists before
 * going on.
 */
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFrameworkPreferences.h>

#include <VqCore/Debug/Report.h>

#include <QMessageBox>
#include <QPointer>

namespace VqToolsFramework
{
    namespace
    {
        bool UserAgrees(QWidget* parent, const QString& text, const VQStd::string& otherDescription, QMessageBox::Icon icon)
        {
            // The box is the page's child: should the page close while the box runs its event loop, the box goes
            // with it (an answer of Cancel) and is not deleted again here.
            const QPointer<QMessageBox> box = new QMessageBox(parent);
            box->setText(text);
            box->setInformativeText(QString::fromUtf8(otherDescription.c_str()));
            box->setIcon(icon);
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            // Pressing Enter without choosing cancels, so no key is taken by accident.
            box->setDefaultButton(QMessageBox::Cancel);
            const int answer = box->exec();
            delete box.data();
            return answer == QMessageBox::Ok;
        }
    } // namespace

    // Changes to the copy stay invisible to bound actions until ApplyToLive. A null live pointer
    // is allowed; such an item is skipped there.
    VQPreferencesItem::VQPreferencesItem(const Framework::HotkeyData& hotkey, Framework::HotkeyData* liveHotkey)
        : m_hotkey(hotkey)
        , m_liveHotkey(liveHotkey)
    {
    }

    void VQPreferencesItem::SetCurrentKey(const QKeySequence& sequence)
    {
        // Portable text reads the same on every platform, for example "Ctrl+S", and is the form
        // SafeApplyKeyToItem compares against. An empty sequence is stored as an empty string.
        m_hotkey.m_desc.m_currentKey = sequence.toString(QKeySequence::PortableText).toUtf8().constData();
    }

    void VQPreferencesItem::ClearCurrentKey()
    {
        // An empty key means no shortcut: once applied, the bound actions lose theirs.
        m_hotkey.m_desc.m_currentKey.clear();
    }

    VQPreferencesDataModel::VQPreferencesDataModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }

    VQPreferencesDataModel::~VQPreferencesDataModel()
    {
        // The items are held by raw pointer and have no other owner, so an item passed to AddItem
        // must not be deleted elsewhere.
        for (VQPreferencesItem* item : m_items)
        {
            delete item;
        }
    }

    int VQPreferencesDataModel::rowCount(const QModelIndex& parent) const
    {
        // A valid parent means a view is asking for the children of a cell, and a flat table has
        // none.
        return parent.isValid() ? 0 : static_cast<int>(m_items.size());
    }

    int VQPreferencesDataModel::columnCount(const QModelIndex& parent) const
    {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant VQPreferencesDataModel::data(const QModelIndex& index, int role) const
    {
        // The row is checked against the current count so that an index kept from elsewhere can't
        // read past the items. Roles other than display get an empty QVariant, which leaves the
        // view to its defaults.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        {
            return {};
        }
        const HotkeyDescription& desc = m_items[index.row()]->m_hotkey.m_desc;
        switch (index.column())
        {
        case CategoryColumn:
            return QString::fromUtf8(desc.m_category.c_str());
        case CurrentHotkeyColumn:
            return QString::fromUtf8(desc.m_currentKey.c_str());
        case DescriptionColumn:
            return QString::fromUtf8(desc.m_description.c_str());
        default:
            return {};
        }
    }

    QVariant VQPreferencesDataModel::headerData(int section, Qt::Orientation orientation, int role) const
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        {
            return {};
        }
        switch (section)
        {
        case CategoryColumn:
            return QStringLiteral("Category");
        case CurrentHotkeyColumn:
            return QStringLiteral("Current Hotkey");
        case DescriptionColumn:
            return QStringLiteral("Description");
        default:
            return {};
        }
    }

    Qt::ItemFlags VQPreferencesDataModel::flags(const QModelIndex& index) const
    {
        if (!index.isValid())
        {
            return Qt::ItemIsEnabled;
        }
        // The base flags don't include editing, so cells can't be typed into; a new key comes in
        // through SafeApplyKeyToItem, which checks for conflicts.
        return QAbstractTableModel::flags(index);
    }

    void VQPreferencesDataModel::AddItem(VQPreferencesItem* item)
    {
        if (!item)
        {
            return;
        }
        // With categories File, Edit, Edit in rows 0 to 2, a new Edit item goes in at row 1, ahead
        // of the older ones. A category not seen yet, or an empty table, yields end() and the item
        // is appended.
        auto position = std::find_if(m_items.begin(), m_items.end(),
            [item](const VQPreferencesItem* existing) { return existing->m_hotkey.m_desc.m_category == item->m_hotkey.m_desc.m_category; });
        // The row is worked out before the insertion, which invalidates the iterator, and because
        // beginInsertRows must announce it before the list changes.
        const int row = static_cast<int>(position - m_items.begin());
        beginInsertRows(QModelIndex(), row, row);
        m_items.insert(position, item);
        endInsertRows();
    }

    VQPreferencesItem* VQPreferencesDataModel::itemAtIndex(int row) const
    {
        if (row < 0 || row >= rowCount())
        {
            VQ_Assert(false, "Hotkey row %d is out of range", row);
            return nullptr;
        }
        return m_items[row];
    }

    // Works in three passes: ask about each conflict, change the keys, then announce the rows.
    // Take an edited window-scope hotkey in group 1 that is given Ctrl+S. Another one in group 1
    // holding Ctrl+S leads to a question and loses the key on OK. One in group 2 is left alone and
    // both keep the key, unless either of the two has application scope, in which case the user is
    // asked.
    bool VQPreferencesDataModel::SafeApplyKeyToItem(const QKeySequence& sequence, VQPreferencesItem* item)
    {
        if (!item)
        {
            return false;
        }
        // If the model's parent isn't a widget this is null, and the questions appear as boxes
        // without a parent.
        QWidget* parent = qobject_cast<QWidget*>(QObject::parent());
        // Closing the page while a question is open destroys this model and its items.
        const QPointer<VQPreferencesDataModel> self(this);
        const QString newKey = sequence.toString(QKeySequence::PortableText);
        const HotkeyDescription& edited = item->m_hotkey.m_desc;
        // The holders the user agreed to take the key from lose it only once every question is answered:
        // a Cancel at a later one leaves all keys as they were.
        VQStd::vector<int> agreedRows;
        for (int row = 0; row < rowCount(); ++row)
        {
            VQPreferencesItem* other = m_items[row];
            const HotkeyDescription& otherDesc = other->m_hotkey.m_desc;
            // No key is no key to share: clearing one takes nothing from the hotkeys that have none.
            if (other == item || newKey.isEmpty() || QString::fromUtf8(otherDesc.m_currentKey.c_str()).compare(newKey, Qt::CaseInsensitive) != 0)
            {
                continue;
            }
            bool asks = false;
            QString question;
            QMessageBox::Icon icon = QMessageBox::Information;
            // This test comes first so that an application-wide holder gets the stronger warning
            // even when it is also in the same conflict group.
            if (otherDesc.m_scope == HotkeyDescription::ApplicationScope)
            {
                asks = true;
                question = QStringLiteral("Override a System global hotkey?");
                icon = QMessageBox::Warning;
            }
            else if (otherDesc.m_conflictGroup == edited.m_conflictGroup || edited.m_scope == HotkeyDescription::ApplicationScope)
            {
                asks = true;
                question = QStringLiteral("Replace an existing hotkey?");
            }
            if (!asks)
            {
                continue;
            }
            // The model is checked after the answer, because the box's event loop may have
            // destroyed it. Returning here touches no member, and no key has been changed yet.
            if (!UserAgrees(parent, question, otherDesc.m_description, icon) || !self)
            {
                return false;
            }
            agreedRows.push_back(row);
        }
        // Every key moves before any row is announced: a listener reads the whole change, and one that closes
        // the page (freeing this model and its items) leaves nothing still to be written.
        for (const int row : agreedRows)
        {
            m_items[row]->ClearCurrentKey();
        }
        item->SetCurrentKey(sequence);
        // The edited row joins the list so that it is announced along with the rows that lost
        // their key. An item that isn't in this model gives the end position: its key is set but
        // no row is announced for it.
        const auto itemRow = static_cast<int>(std::find(m_items.begin(), m_items.end(), item) - m_items.begin());
        if (itemRow < rowCount())
        {
            agreedRows.push_back(itemRow);
        }
        for (const int row : agreedRows)
        {
            const QModelIndex changed = index(row, CurrentHotkeyColumn);
            Q_EMIT dataChanged(changed, changed);
            // Once a listener has destroyed the model, neither index() nor the signal may be used
            // again. The change itself was complete, so the result is still true.
            if (!self)
            {
                break;
            }
        }
        return true;
    }

    // Puts back the registered default keys on the copies without any conflict question. The live
    // hotkeys follow when the page is accepted.
    void VQPreferencesDataModel::RevertToDefault()
    {
        for (VQPreferencesItem* item : m_items)
        {
            item->m_hotkey.m_desc.m_currentKey = item->m_hotkey.m_desc.m_defaultKey;
        }
        if (!m_items.empty())
        {
            // One signal covers the whole table: with five items it runs from row 0, column 0 to
            // row 4, column 2. An empty table has no last row to name, hence the check.
            Q_EMIT dataChanged(index(0, CategoryColumn), index(rowCount() - 1, DescriptionColumn));
        }
    }

    void VQPreferencesDataModel::ApplyToLive()
    {
        for (VQPreferencesItem* item : m_items)
        {
            if (!item->m_liveHotkey)
            {
                continue;
            }
            // Only the description goes back: actions bound or destroyed while the page was open
            // are the registry's, and the copy's set may name actions that no longer exist.
            item->m_liveHotkey->m_desc = item->m_hotkey.m_desc;
            // Rebinding has to follow the copy, as it reads the key and scope from the live
            // description. It works on the live set of actions, so those bound while the page was
            // open get the new key too.
            item->m_liveHotkey->SelfBindActions();
        }
    }

    VQPreferencesView::VQPreferencesView(QWidget* parent)
        : QTableView(parent)
    {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        connect(this, &QTableView::doubleClicked, this, &VQPreferencesView::OnDoubleClicked);
    }

    void VQPreferencesView::OnDoubleClicked(const QModelIndex& index)
    {
        // The cast gives null when the view has no model or one of another type, and the
        // double-click is then ignored.
        if (auto* preferences = qobject_cast<VQPreferencesDataModel*>(model()))
        {
            preferences->itemAtIndex(index.row());
        }
    }

    void VQPreferencesView::CaptureHotkeyAccepted(QKeySequence sequence)
    {
        m_capturedSequence = sequence;
    }
} // namespace VqToolsFramework
