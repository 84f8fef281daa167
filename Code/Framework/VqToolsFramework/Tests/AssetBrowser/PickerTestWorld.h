#pragma once
// What the asset picker's tests share: a browser that answers with its model
// and says its entries are ready, and a user's hand in a picker: clicking the
// row of an entry in the picker's tree and pressing one of its buttons.

#include "AssetBrowser/EntryTreeLookup.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>

#include <Editor/AnswerModal.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace VqTest
{
    //! The asset browser component as a picker sees it: ready, with its model.
    using PickerBrowser = ReadyBrowser;

    inline VqToolsFramework::AssetBrowser::AssetBrowserTreeView* PickerTree(QWidget* picker)
    {
        return picker->findChild<VqToolsFramework::AssetBrowser::AssetBrowserTreeView*>();
    }

    //! The tree's row of the entry; the tree is opened all the way so that every row can be reached.
    inline QModelIndex PickerRow(QWidget* picker, const std::string& name, VqToolsFramework::AssetBrowser::AssetBrowserEntry::AssetEntryType type)
    {
        auto* tree = PickerTree(picker);
        tree->expandAll();
        const QModelIndex row = FindRow(*tree->model(), name, type);
        EXPECT_TRUE(row.isValid()) << name << " is not shown";
        tree->scrollTo(row);
        return row;
    }

    //! Clicks the entry's row in the picker's tree.
    inline void ClickPickerRow(QWidget* picker, const std::string& name, VqToolsFramework::AssetBrowser::AssetBrowserEntry::AssetEntryType type,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QModelIndex row = PickerRow(picker, name, type);
        auto* tree = PickerTree(picker);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, tree->visualRect(row).center());
    }

    inline QPushButton* PickerButton(QWidget* picker, QDialogButtonBox::StandardButton which)
    {
        return picker->findChild<QDialogButtonBox*>()->button(which);
    }

    //! In the next modal picker: clicks the entry's row, then the button.
    inline AnswerCount AnswerNextPicker(const std::string& name, VqToolsFramework::AssetBrowser::AssetBrowserEntry::AssetEntryType type,
        QDialogButtonBox::StandardButton button = QDialogButtonBox::Ok)
    {
        return AnswerNextModal(
            [name, type, button](QWidget* picker)
            {
                ClickPickerRow(picker, name, type);
                QTest::mouseClick(PickerButton(picker, button), Qt::LeftButton);
                if (picker->isVisible())
                {
                    static_cast<QDialog*>(picker)->reject(); // a disabled OK leaves the picker open
                }
            });
    }
} // namespace VqTest
