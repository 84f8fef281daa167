#pragma once
// An asset picker that hands back one path instead of entries: the full path
// of the first selected entry, products included, in the selection model's
// selected file paths. Used to pick a folder or a file by path, such as the
// destination of a move.

#include <VqToolsFramework/AssetBrowser/AssetPicker/AssetPickerDialog.h>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserTreeViewDialog : public AssetPickerDialog
    {
        Q_OBJECT
    public:
        explicit AssetBrowserTreeViewDialog(AssetSelectionModel& selection, QWidget* parent = nullptr);

    protected:
        //! With a selection, the results are emptied and the first entry's path becomes the one selected path.
        bool EvaluateSelection() const override;
    };
} // namespace VqToolsFramework::AssetBrowser
