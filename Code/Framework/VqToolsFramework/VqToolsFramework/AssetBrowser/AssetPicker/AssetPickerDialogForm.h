#pragma once
// The widgets of the asset picker, laid out once by SetupUi: the search bar
// on top, the asset tree (or the list view) beside the previewer in a
// splitter, and the OK and Cancel buttons at the bottom. The widgets are Qt
// children of the dialog; the form only points at them.

class QDialog;
class QDialogButtonBox;
class QFrame;
class QSplitter;
class QVBoxLayout;
class QWidget;

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserListView;
    class AssetBrowserTreeView;
    class PreviewerFrame;
    class SearchWidget;

    class AssetPickerDialogClass
    {
    public:
        //! Builds the widgets on the dialog and connects its slots by name.
        void SetupUi(QDialog* dialog);

        QVBoxLayout* verticalLayout_2 = nullptr;
        QVBoxLayout* m_headerLayout = nullptr;
        SearchWidget* m_searchWidget = nullptr;
        QFrame* m_line = nullptr;
        QSplitter* m_splitter = nullptr;
        QWidget* m_leftLayout = nullptr;
        QVBoxLayout* verticalLayout_4 = nullptr;
        AssetBrowserListView* m_assetBrowserListViewWidget = nullptr;
        AssetBrowserTreeView* m_assetBrowserTreeViewWidget = nullptr;
        QWidget* verticalLayoutWidget = nullptr;
        QVBoxLayout* verticalLayout = nullptr;
        PreviewerFrame* m_previewerFrame = nullptr;
        QFrame* line = nullptr;
        QDialogButtonBox* m_buttonBox = nullptr;
    };
} // namespace VqToolsFramework::AssetBrowser
