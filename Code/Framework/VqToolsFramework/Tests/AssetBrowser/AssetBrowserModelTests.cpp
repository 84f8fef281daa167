#include "AssetBrowser/EntryTreeLookup.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;

    //! Reaches indexes of other columns, which the model itself never hands out.
    class ColumnModel : public AssetBrowserModel
    {
    public:
        QModelIndex At(const QModelIndex& index, int column) const { return createIndex(index.row(), column, index.internalPointer()); }
    };

    class AssetBrowserModelTest : public VqTest::EditorTest
    {
    protected:
        static inline const VQ::Uuid SourceGuid = VqTest::SmallProjectSourceGuid;

        AssetBrowserModelTest() { m_model.SetRootEntry(VqTest::ShareRoot(m_world)); }

        //! The scan folder Project with a.txt (file 10, with a source and one product), sub (11) and sub/b.png (12).
        void Fill()
        {
            VqTest::FillSmallProject(m_world);
        }

        AssetBrowserEntry* Find(const std::string& name, Type type) { return VqTest::FindEntry(*m_world.m_root, name, type); }

        QModelIndex IndexOf(AssetBrowserEntry* entry)
        {
            QModelIndex index;
            EXPECT_TRUE(m_model.GetEntryIndex(entry, index));
            return index;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::EntryTreeWorld m_world;
        ColumnModel m_model;
    };

    TEST_F(AssetBrowserModelTest, AddedEntriesAreAnnouncedAsAppendedRowsAndIndexesCarryTheirEntries)
    {
        QSignalSpy inserted(&m_model, &QAbstractItemModel::rowsInserted);
        Fill();
        ASSERT_GT(inserted.count(), 0);

        AssetBrowserEntry* sub = Find("sub", Type::Folder);
        AssetBrowserEntry* png = Find("b.png", Type::Source);
        ASSERT_NE(sub, nullptr);
        ASSERT_NE(png, nullptr);
        const QModelIndex subIndex = IndexOf(sub);

        // A second file in sub is announced as appended after b.png.
        m_world.File(13, 1, "sub/c.txt");
        const QList<QVariant> last = inserted.back();
        EXPECT_EQ(last[0].toModelIndex(), subIndex);
        EXPECT_EQ(last[1].toInt(), 1);
        EXPECT_EQ(last[2].toInt(), 1);
        m_world.m_root->RemoveFile(13);

        EXPECT_EQ(subIndex.column(), 1);
        EXPECT_EQ(m_model.rowCount(subIndex), 1);
        // Only the name, path and display-name columns have rows below them.
        for (const int column : { 0, 1, 11 })
        {
            EXPECT_EQ(m_model.rowCount(m_model.At(subIndex, column)), 1) << column;
        }
        EXPECT_EQ(m_model.rowCount(m_model.At(subIndex, 2)), 0);
        const QModelIndex child = m_model.index(0, 5, subIndex);
        ASSERT_TRUE(child.isValid());
        EXPECT_EQ(child.column(), 1);
        EXPECT_EQ(child.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>(), png);
        EXPECT_EQ(child.data(Qt::DisplayRole).toString(), "b.png");
        EXPECT_EQ(child.data(Qt::EditRole).toString(), "b");
        EXPECT_FALSE(child.data(Qt::ToolTipRole).isValid());
        EXPECT_EQ(m_model.parent(child), subIndex);
        EXPECT_EQ(m_model.columnCount(), 17);
        EXPECT_FALSE(m_model.index(5, 0, subIndex).isValid());

        EXPECT_TRUE(m_model.flags(child) & Qt::ItemIsEditable);
        EXPECT_EQ(m_model.headerData(0, Qt::Horizontal, AssetBrowserModel::EntryRole).toString(), "Name");
        EXPECT_EQ(m_model.headerData(16, Qt::Horizontal, AssetBrowserModel::EntryRole).toString(), "Source Control Status");

        // The product of a.txt gives its asset id; the folder gives none.
        AssetBrowserEntry* product = Find("a.txt", Type::Product);
        ASSERT_NE(product, nullptr);
        VQStd::vector<VQ::Data::AssetId> ids;
        AssetBrowserModel::SourceIndexesToAssetIds({ IndexOf(product), subIndex }, ids);
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(ids[0], VQ::Data::AssetId(SourceGuid, 0));
        VQStd::vector<const AssetBrowserEntry*> entries;
        AssetBrowserModel::SourceIndexesToAssetDatabaseEntries({ IndexOf(product), QModelIndex(), subIndex }, entries);
        EXPECT_EQ(entries, (VQStd::vector<const AssetBrowserEntry*>{ product, sub }));
    }

    TEST_F(AssetBrowserModelTest, ARootDestroyedWhileItsModelListensTakesItsRowsAwayFirst)
    {
        // Its last owner lets the root go while the model still shows it: the model hears each row go, and asks the
        // root about itself as it does, before the root is half torn down.
        Fill();
        const int topRows = m_model.rowCount(QModelIndex());
        ASSERT_GT(topRows, 0);
        QSignalSpy removed(&m_model, &QAbstractItemModel::rowsRemoved);
        m_world.m_root.reset();
        m_model.SetRootEntry(nullptr);
        int topRowsRemoved = 0;
        for (const QList<QVariant>& signal : removed)
        {
            topRowsRemoved += signal[0].toModelIndex().isValid() ? 0 : 1;
        }
        EXPECT_EQ(topRowsRemoved, topRows);
    }

    TEST_F(AssetBrowserModelTest, OnlyTheShownTreeChangesItsRowsAndANewRootReplacesThemAll)
    {
        // A proxy keeps its own copy of the rows: it matches the model only while every announced change is one of
        // the tree the model shows.
        Fill();
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&m_model);
        const int shownRows = m_model.rowCount();
        ASSERT_GT(shownRows, 0);
        ASSERT_EQ(proxy.rowCount(), shownRows);
        const QPersistentModelIndex shownBefore = m_model.index(0, 0);
        ASSERT_TRUE(shownBefore.isValid());

        // Another tree built while this one is shown, as a second browser or a picker builds its own.
        auto other = std::make_shared<RootAssetBrowserEntry>();
        other->Update("/other");
        VqToolsFramework::AssetDatabase::ScanFolderDatabaseEntry art;
        art.m_scanFolderID = 2;
        art.m_scanFolder = "/other/Art";
        other->AddScanFolder(art);
        VqToolsFramework::AssetDatabase::FileDatabaseEntry rock;
        rock.m_fileID = 30;
        rock.m_scanFolderPK = 2;
        rock.m_fileName = "rock.png";
        other->AddFile(rock);
        ASSERT_GT(other->GetChildCount(), 0);
        EXPECT_EQ(m_model.rowCount(), shownRows);
        EXPECT_EQ(proxy.rowCount(), m_model.rowCount()) << "rows of another tree announced as the shown tree's";

        m_model.SetRootEntry(other);
        EXPECT_FALSE(shownBefore.isValid()) << "a row of the tree no longer shown";
        EXPECT_EQ(proxy.rowCount(), m_model.rowCount());
        ASSERT_EQ(m_model.rowCount(), other->GetChildCount());
        EXPECT_EQ(proxy.index(0, 0).data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>(), other->GetChild(0));

        // The tree no longer shown goes; the rows of the one shown stay.
        QSignalSpy removed(&m_model, &QAbstractItemModel::rowsAboutToBeRemoved);
        m_world.m_root.reset();
        EXPECT_EQ(removed.count(), 0);
        EXPECT_EQ(m_model.rowCount(), other->GetChildCount());
        EXPECT_EQ(proxy.rowCount(), m_model.rowCount());
    }

    TEST_F(AssetBrowserModelTest, AnotherTreeChangedWhileTheShownTreesChangeIsAnnouncedLeavesItOpen)
    {
        // A listener of the shown tree's change builds or trims another tree (a picker's) meanwhile: the other tree's
        // announcements arrive inside the shown one's, and only the shown tree's own end may close its change.
        Fill();
        auto other = std::make_shared<RootAssetBrowserEntry>();
        other->Update("/other");
        VqToolsFramework::AssetDatabase::ScanFolderDatabaseEntry art;
        art.m_scanFolderID = 2;
        art.m_scanFolder = "/other/Art";
        other->AddScanFolder(art);
        const auto otherFile = [&](VQ::s64 id, const char* name)
        {
            VqToolsFramework::AssetDatabase::FileDatabaseEntry record;
            record.m_fileID = id;
            record.m_scanFolderPK = 2;
            record.m_fileName = name;
            other->AddFile(record);
        };
        otherFile(30, "rock.png");

        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&m_model);
        const QModelIndex sub = IndexOf(Find("sub", Type::Folder));
        const auto proxyRowsOfSub = [&] { return proxy.rowCount(proxy.mapFromSource(sub)); };
        ASSERT_EQ(proxyRowsOfSub(), 1);

        QSignalSpy inserted(&m_model, &QAbstractItemModel::rowsInserted);
        bool acted = false;
        QMetaObject::Connection listening = QObject::connect(&m_model, &QAbstractItemModel::rowsAboutToBeInserted,
            [&] { if (!std::exchange(acted, true)) { otherFile(31, "moss.png"); } });
        m_world.File(13, 1, "sub/c.txt");
        QObject::disconnect(listening);
        ASSERT_TRUE(acted);
        EXPECT_EQ(m_model.rowCount(sub), 2);
        EXPECT_EQ(proxyRowsOfSub(), m_model.rowCount(sub)) << "the shown add was closed by the other tree's";
        ASSERT_EQ(inserted.count(), 1);
        EXPECT_EQ(inserted[0][1].toInt(), 1);

        QSignalSpy removed(&m_model, &QAbstractItemModel::rowsRemoved);
        acted = false;
        listening = QObject::connect(&m_model, &QAbstractItemModel::rowsAboutToBeRemoved,
            [&] { if (!std::exchange(acted, true)) { other->RemoveFile(31); } });
        m_world.m_root->RemoveFile(13);
        QObject::disconnect(listening);
        ASSERT_TRUE(acted);
        EXPECT_EQ(m_model.rowCount(sub), 1);
        EXPECT_EQ(proxyRowsOfSub(), m_model.rowCount(sub)) << "the shown removal was closed by the other tree's";
        EXPECT_EQ(removed.count(), 1);
    }

    TEST_F(AssetBrowserModelTest, ANewRootShownWhileAChangeIsAnnouncedComesAfterThatChangesEnd)
    {
        // A listener of an insert or a removal shows another tree: the change it heard of ends in the tree the views
        // were told of, and only then do they read the new tree, so that nothing of the old one reaches them after.
        Fill();
        auto other = std::make_shared<RootAssetBrowserEntry>();
        other->Update("/other");
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&m_model);
        enum class Heard { Insertion, Removal };
        for (const Heard heard : { Heard::Insertion, Heard::Removal })
        {
            SCOPED_TRACE(heard == Heard::Insertion ? "insertion" : "removal");
            const std::shared_ptr<RootAssetBrowserEntry> shown = VqTest::ShareRoot(m_world);
            m_model.SetRootEntry(shown);
            ASSERT_GT(proxy.rowCount(), 0);
            bool acted = false;
            const auto showOther = [&] { if (!std::exchange(acted, true)) { m_model.SetRootEntry(other); } };
            const QMetaObject::Connection listening = heard == Heard::Insertion
                ? QObject::connect(&m_model, &QAbstractItemModel::rowsAboutToBeInserted, showOther)
                : QObject::connect(&m_model, &QAbstractItemModel::rowsAboutToBeRemoved, showOther);
            std::vector<std::string> heardOrder;
            const QMetaObject::Connection order[] = {
                QObject::connect(&m_model, &QAbstractItemModel::rowsInserted, [&] { heardOrder.push_back("inserted"); }),
                QObject::connect(&m_model, &QAbstractItemModel::rowsRemoved, [&] { heardOrder.push_back("removed"); }),
                QObject::connect(&m_model, &QAbstractItemModel::modelReset, [&] { heardOrder.push_back("reset"); }),
            };
            if (heard == Heard::Insertion)
            {
                m_world.File(13, 1, "sub/c.txt");
            }
            else
            {
                m_world.m_root->RemoveFile(13);
            }
            QObject::disconnect(listening);
            for (const QMetaObject::Connection& connection : order)
            {
                QObject::disconnect(connection);
            }
            ASSERT_TRUE(acted);
            EXPECT_EQ(heardOrder, (std::vector<std::string>{ heard == Heard::Insertion ? "inserted" : "removed", "reset" }));
            EXPECT_EQ(m_model.GetRootEntry(), other);
            EXPECT_EQ(m_model.rowCount(), 0);
            EXPECT_EQ(proxy.rowCount(), m_model.rowCount());
        }
    }

    TEST_F(AssetBrowserModelTest, AFolderRemovedWhileItsNewRowIsAboutToBeInsertedGoesOnceTheRowIsClosed)
    {
        // A view hearing that a row is about to go into sub has the tree drop sub: the row is closed first, and sub
        // goes after it, so every insertion begun is ended and the views count the rows the tree holds.
        const VqTest::ScopedFreedMemoryPoison poison;
        Fill();
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&m_model);
        QSignalSpy aboutToInsert(&m_model, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy inserted(&m_model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&m_model, &QAbstractItemModel::rowsRemoved);
        bool acted = false;
        const QMetaObject::Connection listening = QObject::connect(&m_model, &QAbstractItemModel::rowsAboutToBeInserted,
            [&] { if (!std::exchange(acted, true)) { m_world.m_root->RemoveFile(11); } });
        m_world.File(13, 1, "sub/c.txt");
        QObject::disconnect(listening);
        ASSERT_TRUE(acted);
        EXPECT_EQ(Find("sub", Type::Folder), nullptr);
        EXPECT_EQ(Find("c.txt", Type::Source), nullptr);
        EXPECT_EQ(aboutToInsert.count(), 1);
        EXPECT_EQ(inserted.count(), 1) << "the row begun in sub was never ended";
        EXPECT_EQ(removed.count(), 1);
        const QModelIndex project = m_model.index(0, 0);
        EXPECT_EQ(m_model.rowCount(project), static_cast<AssetBrowserEntry*>(project.internalPointer())->GetChildCount());
        EXPECT_EQ(proxy.rowCount(proxy.mapFromSource(project)), m_model.rowCount(project));

        // The next change is announced as usual, each begun row ended.
        m_world.File(14, 1, "d.txt");
        EXPECT_EQ(aboutToInsert.count(), 2);
        EXPECT_EQ(inserted.count(), 2);
        EXPECT_EQ(m_model.rowCount(project), static_cast<AssetBrowserEntry*>(project.internalPointer())->GetChildCount());
        EXPECT_EQ(proxy.rowCount(proxy.mapFromSource(project)), m_model.rowCount(project));
    }

    TEST_F(AssetBrowserModelTest, AncestorsRefreshAfterAnAddOutsideTheInitialUpdate)
    {
        m_world.m_root->SetInitialUpdate(true);
        QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
        Fill();
        EXPECT_EQ(changed.count(), 0);

        m_world.m_root->SetInitialUpdate(false);
        AssetBrowserEntry* sub = Find("sub", Type::Folder);
        m_world.File(13, 1, "sub/c.txt");
        // sub, each folder above it, and the root's invalid index.
        ASSERT_GE(changed.count(), 2);
        EXPECT_EQ(changed.front()[0].toModelIndex(), IndexOf(sub));
        EXPECT_FALSE(changed.back()[0].toModelIndex().isValid());
    }

    TEST_F(AssetBrowserModelTest, AResetSuppressesEveryPerEntryNotification)
    {
        QSignalSpy inserted(&m_model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&m_model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&m_model, &QAbstractItemModel::modelReset);
        m_model.BeginReset();
        Fill();
        m_world.m_root->PrepareForReset();
        m_model.EndReset();
        EXPECT_EQ(inserted.count(), 0);
        EXPECT_EQ(removed.count(), 0);
        EXPECT_EQ(reset.count(), 1);

        // An end without its beginning announces nothing.
        m_model.EndAddEntry(m_world.m_root.get());
        m_model.EndRemoveEntry();
        EXPECT_EQ(inserted.count(), 0);
        EXPECT_EQ(removed.count(), 0);

        Fill();
        const int rows = m_model.rowCount();
        ASSERT_GT(rows, 0);
        m_world.m_root->PrepareForReset();
        EXPECT_EQ(removed.count(), rows);
        EXPECT_EQ(m_model.rowCount(), 0);
    }

    TEST_F(AssetBrowserModelTest, FindIndexWalksDownByPathAndCreatedAssetsOpenForEditing)
    {
        Fill();
        AssetBrowserEntry* png = Find("b.png", Type::Source);
        const QString pngPath = QString::fromUtf8(png->GetFullPath().c_str());
        EXPECT_EQ(m_model.findIndex(pngPath), IndexOf(png));
        EXPECT_FALSE(m_model.findIndex(pngPath + "x").isValid());
        EXPECT_FALSE(m_model.findIndex("/elsewhere/b.png").isValid());

        QSignalSpy open(&m_model, &AssetBrowserModel::RequestOpenItemForEditing);
        m_model.HandleAssetCreatedInEditor(pngPath.toStdString().c_str(), VQ::Crc32(1u), false);
        EXPECT_EQ(open.count(), 0);
        m_model.HandleAssetCreatedInEditor(pngPath.toStdString().c_str(), VQ::Crc32(1u), true);
        ASSERT_EQ(open.count(), 1);
        EXPECT_EQ(open[0][0].toModelIndex(), IndexOf(png));

        // Announced with backslashes before it exists; opened once it is added, after the insertion is done.
        QString later = QString::fromUtf8(Find("sub", Type::Folder)->GetFullPath().c_str()) + "/later.txt";
        later.replace('/', '\\');
        m_model.HandleAssetCreatedInEditor(later.toStdString().c_str(), VQ::Crc32(2u), true);
        EXPECT_EQ(open.count(), 1);
        m_world.File(14, 1, "sub/later.txt");
        EXPECT_EQ(open.count(), 1);
        QApplication::processEvents();
        ASSERT_EQ(open.count(), 2);
        EXPECT_EQ(open[1][0].toModelIndex(), IndexOf(Find("later.txt", Type::Source)));
    }

    TEST_F(AssetBrowserModelTest, ChangedThumbnailsWaitForTheTickToBeEnabled)
    {
        Fill();
        AssetBrowserEntry* png = Find("b.png", Type::Source);
        AssetBrowserEntry* txt = Find("a.txt", Type::Source);
        png->SetThumbnailDirty();
        txt->SetThumbnailDirty();
        QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
        m_model.OnTick(0.0f, VQ::ScriptTimePoint());
        EXPECT_EQ(changed.count(), 0);

        m_model.EnableTickBus();
        m_model.OnTick(0.0f, VQ::ScriptTimePoint());
        ASSERT_EQ(changed.count(), 2);
        for (const QList<QVariant>& signal : changed)
        {
            EXPECT_EQ(signal[2].value<QVector<int>>(), QVector<int>{ Qt::DecorationRole });
        }
        EXPECT_TRUE(EntryCache::GetInstance()->m_dirtyThumbnailEntries.empty());
        m_model.OnTick(0.0f, VQ::ScriptTimePoint());
        EXPECT_EQ(changed.count(), 2);
    }

    // A view that hears of a changed thumbnail may ask for it, which can change another thumbnail, or
    // the tree may drop the entry meanwhile: a thumbnail changed during the announcements is announced
    // on the next tick, and an entry gone is not touched.
    TEST_F(AssetBrowserModelTest, WhatAListenerDoesWhileThumbnailsAreAnnouncedIsKeptOrSkipped)
    {
        Fill();
        m_model.EnableTickBus();
        AssetBrowserEntry* png = Find("b.png", Type::Source);
        AssetBrowserEntry* txt = Find("a.txt", Type::Source);
        ASSERT_NE(png, nullptr);
        ASSERT_NE(txt, nullptr);
        const QModelIndex pngIndex = IndexOf(png);

        txt->SetThumbnailDirty();
        std::vector<QModelIndex> heard;
        QMetaObject::Connection marking = QObject::connect(&m_model, &QAbstractItemModel::dataChanged,
            [&](const QModelIndex& index)
            {
                heard.push_back(index);
                png->SetThumbnailDirty();
            });
        m_model.OnTick(0.0f, VQ::ScriptTimePoint());
        ASSERT_EQ(heard.size(), 1u);
        QObject::disconnect(marking);
        heard.clear();
        QObject::connect(&m_model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& index) { heard.push_back(index); });
        m_model.OnTick(0.0f, VQ::ScriptTimePoint());
        ASSERT_EQ(heard.size(), 1u) << "the thumbnail changed while the first was announced";
        EXPECT_EQ(heard[0], pngIndex);
        heard.clear();

        // The listener removes the file whose thumbnail it heard of; the other is still announced.
        VqTest::ScopedFreedMemoryPoison poison;
        png->SetThumbnailDirty();
        txt->SetThumbnailDirty();
        QObject::connect(&m_model, &QAbstractItemModel::dataChanged,
            [&](const QModelIndex& index)
            {
                if (heard.size() == 1)
                {
                    m_world.m_root->RemoveFile(index.internalPointer() == png ? 12 : 10);
                }
            });
        m_model.OnTick(0.0f, VQ::ScriptTimePoint());
        EXPECT_EQ(heard.size(), 2u);
        EXPECT_TRUE(EntryCache::GetInstance()->m_dirtyThumbnailEntries.empty());
    }

    TEST_F(AssetBrowserModelTest, DraggedEntriesTravelAsEntryMimeData)
    {
        Fill();
        AssetBrowserEntry* txt = Find("a.txt", Type::Source);
        EXPECT_TRUE(m_model.mimeTypes().contains(AssetBrowserEntry::GetMimeType()));
        std::unique_ptr<QMimeData> data(m_model.mimeData({ IndexOf(txt), QModelIndex() }));
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(m_model.canDropMimeData(data.get(), Qt::MoveAction, -1, -1, QModelIndex()));
        VQStd::vector<const AssetBrowserEntry*> entries;
        ASSERT_TRUE(Utils::FromMimeData(data.get(), entries));
        EXPECT_EQ(entries, VQStd::vector<const AssetBrowserEntry*>{ txt });

        QMimeData text;
        text.setText("b.png");
        EXPECT_FALSE(m_model.canDropMimeData(&text, Qt::MoveAction, -1, -1, QModelIndex()));
        EXPECT_EQ(m_model.supportedDropActions(), Qt::CopyAction | Qt::MoveAction);
    }

    TEST_F(AssetBrowserModelTest, DropsThatCannotBeCarriedOutAreRefusedAndTouchNothing)
    {
        Fill();
        AssetBrowserEntry* sub = Find("sub", Type::Folder);
        AssetBrowserEntry* txt = Find("a.txt", Type::Source);
        AssetBrowserEntry* project = Find("Project", Type::Folder);
        ASSERT_NE(project, nullptr);
        EXPECT_TRUE(m_model.flags(IndexOf(sub)) & Qt::ItemIsDropEnabled);
        EXPECT_TRUE(m_model.flags(IndexOf(txt)) & Qt::ItemIsDragEnabled);
        EXPECT_FALSE(m_model.flags(IndexOf(txt)) & Qt::ItemIsDropEnabled);

        std::unique_ptr<QMimeData> withFolder(m_model.mimeData({ IndexOf(sub), IndexOf(txt) }));
        EXPECT_FALSE(m_model.dropMimeData(withFolder.get(), Qt::MoveAction, -1, -1, IndexOf(project)));
        EXPECT_TRUE(m_model.dropMimeData(withFolder.get(), Qt::IgnoreAction, -1, -1, IndexOf(project)));
        // A source is no drop target: the base model declines entry data.
        std::unique_ptr<QMimeData> file(m_model.mimeData({ IndexOf(txt) }));
        EXPECT_FALSE(m_model.dropMimeData(file.get(), Qt::MoveAction, -1, -1, IndexOf(Find("b.png", Type::Source))));

        // The user chooses to move, but no asset processor is ready: nothing is moved. Nothing is moved either when
        // nobody is asked, so the question is counted.
        const VqTest::AnswerCount asked = VqTest::AnswerNextModal(
            [](QWidget* window)
            {
                auto* box = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(box, nullptr);
                for (QAbstractButton* button : box->buttons())
                {
                    if (button->text() == "Move")
                    {
                        button->click();
                    }
                }
            });
        EXPECT_FALSE(m_model.dropMimeData(file.get(), Qt::MoveAction, -1, -1, IndexOf(sub)));
        EXPECT_EQ(*asked, 1) << "the user was not asked whether to move";
        EXPECT_EQ(txt->GetParent(), project);
    }
    TEST_F(AssetBrowserModelTest, AListenerOfANewEntryMayRemoveItsFolder)
    {
        // The folder sub goes, and what is being added below it with it, while a new row or a folder's repaint is
        // announced: nothing of them is touched again, and nothing of them is kept as known. Freed memory is
        // poisoned, so a use of it crashes.
        enum class Heard { Insertion, Repaint };
        const struct
        {
            const char* m_name;
            Heard m_heard;
            VQ::s64 m_id;
            const char* m_path;
            bool m_isFolder;
        } rows[] = {
            { "file, heard inserted", Heard::Insertion, 13, "sub/c.txt", false },
            { "file, heard repainted", Heard::Repaint, 13, "sub/c.txt", false },
            { "folder, heard inserted", Heard::Insertion, 14, "sub/deep", true },
            { "file in a new folder, heard inserted", Heard::Insertion, 15, "sub/new/x.txt", false },
        };
        Fill();
        m_world.m_root->SetInitialUpdate(false);
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            const VqTest::ScopedFreedMemoryPoison poison;
            bool acted = false;
            const auto removeFolder = [&]
            {
                if (!std::exchange(acted, true))
                {
                    m_world.m_root->RemoveFile(11);
                }
            };
            const QMetaObject::Connection listening = row.m_heard == Heard::Insertion
                ? QObject::connect(&m_model, &QAbstractItemModel::rowsInserted, removeFolder)
                : QObject::connect(&m_model, &QAbstractItemModel::dataChanged, removeFolder);
            m_world.File(row.m_id, 1, row.m_path, row.m_isFolder);
            QObject::disconnect(listening);
            EXPECT_TRUE(acted);
            EXPECT_EQ(Find("sub", Type::Folder), nullptr);
            EXPECT_EQ(EntryCache::GetInstance()->m_fileIdMap.count(row.m_id), 0u) << "a removed entry is still known";

            // The tree goes on: the folder and the entry come back.
            m_world.File(11, 1, "sub", true);
            m_world.File(row.m_id, 1, row.m_path, row.m_isFolder);
            EXPECT_EQ(EntryCache::GetInstance()->m_fileIdMap.count(row.m_id), 1u);
            m_world.m_root->RemoveFile(row.m_id);
        }
    }
} // namespace
