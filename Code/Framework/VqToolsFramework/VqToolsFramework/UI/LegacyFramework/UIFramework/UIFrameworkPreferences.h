#pragma once
// The "Hotkeys" page of a legacy tool's preferences: a table of every
// registered hotkey, edited on copies held by the items and written back to
// the registry only when the dialog is accepted. Applying a key follows the
// conflict rules: taking the key of an application-wide hotkey, or of one in
// the same conflict group, asks first and clears the other's key.

#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFramework.h>

#include <QAbstractTableModel>
#include <QKeySequence>
#include <QStandardItem>
#include <QTableView>

#include <memory>
#include <vector>

namespace VqToolsFramework
{
    class VQPreferencesItem : public QStandardItem
    {
    public:
        VQPreferencesItem(const Framework::HotkeyData& hotkey, Framework::HotkeyData* liveHotkey);

        void SetCurrentKey(const QKeySequence& sequence);
        void ClearCurrentKey();

        Framework::HotkeyData m_hotkey;
        Framework::HotkeyData* m_liveHotkey = nullptr;
    };

    class VQPreferencesDataModel : public QAbstractTableModel
    {
        Q_OBJECT
    public:
        enum Column
        {
            CategoryColumn,
            CurrentHotkeyColumn,
            DescriptionColumn,
            ColumnCount
        };

        explicit VQPreferencesDataModel(QObject* parent = nullptr);
        ~VQPreferencesDataModel() override;

        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;

        //! Takes the item; it goes right before the first item of its category, else at the end.
        void AddItem(VQPreferencesItem* item);
        VQPreferencesItem* itemAtIndex(int row) const;
        //! Applies the key to the item's copy after resolving conflicts; false when the user cancelled.
        bool SafeApplyKeyToItem(const QKeySequence& sequence, VQPreferencesItem* item);
        void RevertToDefault();
        //! Writes every item's copy back to the registry and rebinds its actions.
        void ApplyToLive();

    private:
        std::vector<VQPreferencesItem*> m_items;
    };

    class VQPreferencesView : public QTableView
    {
        Q_OBJECT
    public:
        explicit VQPreferencesView(QWidget* parent = nullptr);

        const QKeySequence& CapturedSequence() const { return m_capturedSequence; }

    public Q_SLOTS:
        void OnDoubleClicked(const QModelIndex& index);
        void CaptureHotkeyAccepted(QKeySequence sequence);

    private:
        QKeySequence m_capturedSequence;
    };
} // namespace VqToolsFramework
