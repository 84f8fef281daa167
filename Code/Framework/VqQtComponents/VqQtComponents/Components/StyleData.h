#pragma once
// The style's private record: the application palette it hands out and one
// configuration record per styled widget kind, in the order the style loads them.
// The hooks receive references to these records; a reload overwrites them in place.

#include <VqQtComponents/Components/Docking/DockBarButton.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Search/FilteredSearchWidget.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/BasicButtons.h>
#include <VqQtComponents/Components/Widgets/BreadCrumbs.h>
#include <VqQtComponents/Components/Widgets/BrowseEdit.h>
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailView.h>
#include <VqQtComponents/Components/Widgets/Card.h>
#include <VqQtComponents/Components/Widgets/CheckBox.h>
#include <VqQtComponents/Components/Widgets/ColorPicker.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteView.h>
#include <VqQtComponents/Components/Widgets/ComboBox.h>
#include <VqQtComponents/Components/Widgets/DragAndDrop.h>
#include <VqQtComponents/Components/Widgets/Eyedropper.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>
#include <VqQtComponents/Components/Widgets/PushButton.h>
#include <VqQtComponents/Components/Widgets/ScrollBar.h>
#include <VqQtComponents/Components/Widgets/Slider.h>
#include <VqQtComponents/Components/Widgets/StatusBarAndMenu.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>
#include <VqQtComponents/Components/Widgets/TabWidget.h>
#include <VqQtComponents/Components/Widgets/TableView.h>
#include <VqQtComponents/Components/Widgets/Text.h>
#include <VqQtComponents/Components/Widgets/ToolBar.h>
#include <VqQtComponents/Components/Widgets/ToolButton.h>
#include <VqQtComponents/Components/Widgets/TreeView.h>

#include <QFileSystemWatcher>
#include <QPalette>
#include <QSet>

namespace VqQtComponents
{
    // One line per widget kind, each under its comment, so that kinds added side by side merge cleanly.
    struct Style::Data
    {
        QPalette palette;
        // push button
        PushButton::Config pushButton{};
        // radio button
        RadioButton::Config radioButton{};
        // check box
        CheckBox::Config checkBox{};
        // progress bar
        ProgressBar::Config progressBar{};
        // slider
        Slider::Config slider{};
        // card
        Card::Config card{};
        // colour picker
        ColorPicker::Config colorPicker{};
        // eyedropper
        Eyedropper::Config eyedropper{};
        // palette view
        PaletteView::Config paletteView{};
        // line edit
        LineEdit::Config lineEdit{};
        // combo box
        ComboBox::Config comboBox{};
        // browse edit
        LineEdit::Config browseEdit{};
        // breadcrumbs
        BreadCrumbs::Config breadCrumbs{};
        // spin box
        SpinBox::Config spinBox{};
        // scroll bar
        ScrollBar::Config scrollBar{};
        // tab widget
        TabWidget::Config tabWidget{};
        // table view
        TableView::Config tableView{};
        // text
        Text::Config text{};
        // filtered search widget
        FilteredSearchWidget::Config filteredSearchWidget{};
        // asset folder thumbnail view
        AssetFolderThumbnailView::Config assetFolderThumbnailView{};
        // title bar
        TitleBar::Config titleBar{};
        // menu
        Menu::Config menu{};
        // tool button
        ToolButton::Config toolButton{};
        // dock bar button
        DockBarButton::Config dockBarButton{};
        // status bar
        StatusBar::Config statusBar{};
        // drag and drop
        DragAndDrop::Config dragAndDrop{};
        // tool bar
        ToolBar::Config toolBar{};
        // tree view
        TreeView::Config treeView{};

        QFileSystemWatcher configWatcher;
        QSet<QWidget*> repolishSet;
    };
} // namespace VqQtComponents
