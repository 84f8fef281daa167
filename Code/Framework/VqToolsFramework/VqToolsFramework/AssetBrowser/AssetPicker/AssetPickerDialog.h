#pragma once
// The modal dialog in which the user picks assets (or source files, or
// folders, as the selection filter allows) from the project's asset tree. It
// is built on the caller's AssetSelectionModel, which carries the request
// (title, filters, multiselect, preselection, default folder) and receives the
// result; the model must outlive the dialog. Cancel, Escape and closing empty
// the results, so a rejected picker always hands back nothing. The window's
// geometry is kept per display filter name in the user settings (provider 1).
// UI thread only.

#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <QAbstractItemView>
#include <QDialog>
#include <QModelIndex>

#include <memory>

namespace VqToolsFramework
{
    class QWidgetSavedState;
    class TreeViewState;
} // namespace VqToolsFramework

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;
    class AssetBrowserFilterModel;
    class AssetBrowserListModel;
    class AssetBrowserModel;
    class AssetPickerDialogClass;
    class AssetSelectionModel;

    class AssetPickerDialog : public QDialog
    {
        Q_OBJECT
    public:
        explicit AssetPickerDialog(AssetSelectionModel& selection, QWidget* parent = nullptr);
        ~AssetPickerDialog() override;

        //! Saves the tree's state and the window geometry, as accepting and rejecting do.
        void SaveState();

        void accept() override;
        //! Empties the results first.
        void reject() override;

    Q_SIGNALS:
        void SizeChangedSignal(int newWidth);

    protected Q_SLOTS:
        //! Accepts without saving state when the selection is valid.
        void DoubleClickedSlot(const QModelIndex& index);
        void SelectionChangedSlot();
        void RestoreState();
        void OnFilterUpdated();

    protected:
        //! Recomputes the selection model's results from the view's selection; whether they are valid.
        //! Every enabling of the OK button goes through it.
        virtual bool EvaluateSelection() const;

        void keyPressEvent(QKeyEvent* event) override;
        void resizeEvent(QResizeEvent* event) override;

        //! The selected entries, products included, of the tree while it is visible, else of the list.
        VQStd::vector<const AssetBrowserEntry*> GetSelectedEntries() const;
        AssetSelectionModel& GetSelectionModel() const { return m_selection; }

    private:
        //! Shows the list view in place of the tree (the newer picker view).
        void SetUpListView(const QString& name, QAbstractItemView::SelectionMode selectionMode);
        void EnableOkButton();
        void UpdatePreview() const;
        //! Opens the whole tree while a text filter is shown, or gives back the expansion from before it.
        void OnFilterApplied();

        std::unique_ptr<AssetPickerDialogClass> m_ui;
        AssetBrowserModel* m_assetBrowserModel = nullptr;
        std::unique_ptr<AssetBrowserFilterModel> m_filterModel;
        std::unique_ptr<AssetBrowserListModel> m_listModel;
        AssetSelectionModel& m_selection;
        bool m_hasFilter = false;
        std::unique_ptr<TreeViewState> m_treeViewState;
        VQStd::intrusive_ptr<QWidgetSavedState> m_persistentState;
    };
} // namespace VqToolsFramework::AssetBrowser
