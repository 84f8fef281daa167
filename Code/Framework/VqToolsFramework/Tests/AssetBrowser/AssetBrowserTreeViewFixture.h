/*
 * Builds an entry tree, stacks a recording model, a filter model and a shown tree view on it, and
 * gives tests helpers to find, click and read rows. Lookups go either through the filter model,
 * giving indexes the view understands, or straight through the entries. Clicks are real mouse
 * events, so the selection read back has passed through the view's own handling. The user settings
 * have to be active before the view is made and stay so until it is gone.
 */
#pragma once
// A shown asset browser tree over a small project, for the tree view's tests:
//   Project/a.txt (source, product "a.txt"), Project/sub/b.png,
//   Project/sub/deep/c.fbx (source, product "c_lod0.fbx"),
//   and outside the engine folder /data/Art/rock.png.
// The model is the real asset browser model; a drop onto it is only recorded.

#include "AssetBrowser/EntryTreeLookup.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>

#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace VqTest
{
    //! Records what a drop hands to the model instead of moving files.
    class DropRecordingModel : public VqToolsFramework::AssetBrowser::AssetBrowserModel
    {
    public:
        bool dropMimeData(const QMimeData*, Qt::DropAction action, int row, int column, const QModelIndex& parent) override
        {
            // An invalid parent carries no entry and is logged as "none". A copy between rows of
            // Project reads "Project action 1 at 1,0", with 1 being Qt::CopyAction.
            const auto* target = parent.data(EntryRole).value<const VqToolsFramework::AssetBrowser::AssetBrowserEntry*>();
            m_drops.push_back(std::string(target ? target->GetName().c_str() : "none") + " action " + std::to_string(int(action)) +
                              " at " + std::to_string(row) + "," + std::to_string(column));
            return true;
        }
        std::vector<std::string> m_drops;
    };

    class AssetBrowserTreeViewTest : public EditorTest
    {
    public:
        using Entry = VqToolsFramework::AssetBrowser::AssetBrowserEntry;
        using Type = Entry::AssetEntryType;
        // Ties c.fbx to its product: the same id goes to Source and Product below, and with sub id
        // 1 it forms the asset id that tests select by.
        static inline const VQ::Uuid DeepGuid = VQ::Uuid::CreateString("{AAAAAAAA-0000-0000-0000-000000000002}");

        static std::vector<std::string> Names(const VQStd::vector<const Entry*>& entries)
        {
            std::vector<std::string> names;
            for (const Entry* entry : entries)
            {
                // A null entry is kept as the text "null", so a wrong list fails a comparison
                // instead of crashing.
                names.push_back(entry ? entry->GetName().c_str() : "null");
            }
            return names;
        }

    protected:
        AssetBrowserTreeViewTest()
        {
            m_settings.Activate(VQ::UserSettings::CT_LOCAL);
            m_model.SetRootEntry(ShareRoot(m_world));
            FillSmallProject(m_world);
            // The folder is added before the file inside it. The 14 given to c.fbx returns in the
            // Source call, which is how the file and its source are joined.
            m_world.File(13, 1, "sub/deep", true);
            m_world.File(14, 1, "sub/deep/c.fbx");
            m_world.Source(14, 101, DeepGuid);
            m_world.Product(DeepGuid, 1, "pc/c_lod0.fbx");
            m_world.ScanFolder(2, "/data/Art");
            m_world.File(20, 2, "rock.png");
            m_filterModel.setSourceModel(&m_model);
            m_view = std::make_unique<VqToolsFramework::AssetBrowser::AssetBrowserTreeView>();
            m_view->setModel(&m_filterModel);
            m_view->resize(300, 400);
            m_view->show();
            // Lets the show and resize take effect, since tests ask for row rectangles and send
            // mouse events right after this.
            QApplication::processEvents();
        }
        ~AssetBrowserTreeViewTest() override
        {
            // Must come before the settings are deactivated, and cannot wait for the member's own
            // destruction, which runs after this body. Tests that closed the view themselves leave
            // an empty pointer, for which this does nothing.
            m_view.reset();
            m_settings.Deactivate();
        }

        // The type is part of the lookup because names repeat: a.txt is both a source and its
        // product.
        QModelIndex Row(const std::string& name, Type type) { return FindRow(m_filterModel, name, type); }
        Entry* EntryNamed(const std::string& name, Type type) { return FindEntry(*m_world.m_root, name, type); }

        //! Clicks the row as a user would, showing it first.
        void Click(const QModelIndex& index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            // Opens closed parents and scrolls the row into the viewport. The rectangle has to be
            // read after it, as a hidden row has an empty one.
            m_view->scrollTo(index);
            QTest::mouseClick(m_view->viewport(), Qt::LeftButton, modifiers, m_view->visualRect(index).center());
        }

        // Products are included; a test that wants them left out calls GetSelectedAssets(false)
        // itself.
        std::vector<std::string> Selected() { return Names(m_view->GetSelectedAssets(true)); }
        std::string Current()
        {
            const auto* entry = m_view->currentIndex().data(VqToolsFramework::AssetBrowser::AssetBrowserModel::EntryRole).value<const Entry*>();
            return entry ? entry->GetName().c_str() : "none";
        }

        RecordingTrace m_trace;
        VQ::UserSettingsProvider m_settings;
        EntryTreeWorld m_world;
        DropRecordingModel m_model;
        VqToolsFramework::AssetBrowser::AssetBrowserFilterModel m_filterModel;
        std::unique_ptr<VqToolsFramework::AssetBrowser::AssetBrowserTreeView> m_view;
    };
} // namespace VqTest
