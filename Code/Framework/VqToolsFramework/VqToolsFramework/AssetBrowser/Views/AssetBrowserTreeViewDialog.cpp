/*
 * Reduces the picker's selection to a single file path, writing it into the selection model that
 * the constructor passes on to the base dialog.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeViewDialog.h>

#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>

namespace VqToolsFramework::AssetBrowser
{
    AssetBrowserTreeViewDialog::AssetBrowserTreeViewDialog(AssetSelectionModel& selection, QWidget* parent)
        : AssetPickerDialog(selection, parent)
    {
    }

    // Despite being const, a successful check changes the selection model; an empty selection
    // returns false before anything in it is touched.
    bool AssetBrowserTreeViewDialog::EvaluateSelection() const
    {
        const VQStd::vector<const AssetBrowserEntry*> selected = GetSelectedEntries();
        if (selected.empty())
        {
            return false;
        }
        GetSelectionModel().GetResults().clear();
        GetSelectionModel().SetSelectedFilePath(selected.front()->GetFullPath().c_str());
        return true;
    }
} // namespace VqToolsFramework::AssetBrowser
