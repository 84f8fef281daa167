/*
 * Drops dragged entries onto folders, through the model and through the view proxies, and checks
 * the return value, the files on disk and the requests the fake asset processor recorded. Each
 * test packs entries with Drag, arranges the answer to the move-or-copy question, and then calls
 * dropMimeData. The answer has to be arranged first, because the drop does not return until the
 * question is closed. A move through the processor needs two queued answers, one for the check and
 * one for the move, and records a request starting with 0 and then one starting with 1. Copies and
 * empty folders are handled on disk and record no request.
 */
#include "AssetBrowser/DiskProjectFixture.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableViewProxyModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserThumbnailViewProxyModel.h>

#include <QApplication>
#include <QMimeData>
#include <QMessageBox>
#include <QAbstractButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace AssetBrowserFolderDropTests
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;
    namespace fs = std::filesystem;

    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // so a comparison with the expected text fails without an exception.
    std::string ReadFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A project on disk with its entry tree: a.txt (a source with the product a.product), the folders
    // sub (holding b.png), dest and empty (nothing in it). Drops go through the model itself or through
    // one of the view proxies over the filter model; the asset processor is a fake that records requests.
    class FolderDropTest : public VqTest::DiskProjectTest
    {
    protected:
        FolderDropTest()
        {
            // Stored settings outlive the process, so a value left under this key by an earlier
            // run is cleared before each test.
            QSettings().remove("AssetBrowserDropAction");
            // The ids matter later: the test that removes entries during the question takes out
            // dest by 13 and a.txt by 10.
            AddFolder(11, "sub");
            AddFile(12, "sub/b.png", "png");
            AddFolder(13, "dest");
            AddFolder(14, "empty");
            m_filterModel.setSourceModel(&m_model);
        }

        //! Entry data of the entries, as a drag from any asset browser view carries it.
        std::unique_ptr<QMimeData> Drag(const std::vector<const AssetBrowserEntry*>& entries)
        {
            // The caller owns the data and must keep it through the drop. A temporary passed as
            // Drag(...).get() lives until the end of the full expression, which covers the call.
            auto data = std::make_unique<QMimeData>();
            Utils::ToMimeData(data.get(), VQStd::vector<const AssetBrowserEntry*>(entries.begin(), entries.end()));
            return data;
        }

        // Joined as plain text with a forward slash, because the recorded requests are compared as
        // strings.
        std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

        // Has no filter set, so the entries all show. As a member of the derived class it is
        // destroyed before the source model in the base.
        AssetBrowserFilterModel m_filterModel;
    };

    //! The views' proxies that let the user choose between moving and copying.
    struct PromptingProxy
    {
        const char* name;
        // A factory rather than an instance, so each test and each round starts with a new proxy.
        std::function<std::unique_ptr<QAbstractProxyModel>()> make;
    };
    // The list model is not among these: it shows no folders and declines drops, which has its own
    // test below.
    const PromptingProxy PromptingProxies[] = {
        { "thumbnail", [] { return std::make_unique<AssetBrowserThumbnailViewProxyModel>(); } },
        { "table", [] { return std::make_unique<AssetBrowserTableViewProxyModel>(); } },
    };

    TEST_F(FolderDropTest, ProxiesCopyASourceIntoTheFolderWhenTheUserChoosesCopy)
    {
        for (const PromptingProxy& p : PromptingProxies)
        {
            // Clears the copy made for the previous proxy, so each proxy has to make its own.
            // Removing a file that does not exist is no error, as in the first round.
            fs::remove(Path("dest/a.txt"));
            std::unique_ptr<QAbstractProxyModel> proxy = p.make();
            proxy->setSourceModel(&m_filterModel);
            const QModelIndex dest = VqTest::FindRow(*proxy, "dest", Type::Folder);
            ASSERT_TRUE(dest.isValid()) << p.name;
            QString question;
            VqTest::ClickInNextMessageBox("Copy", &question);
            auto data = Drag({ EntryNamed("a.txt", Type::Source) });
            // The drop comes in as a move, yet the button pressed decides, so the result is a
            // copy. Row and column of -1 are Qt's way of saying the drop landed on the item
            // itself.
            EXPECT_TRUE(proxy->dropMimeData(data.get(), Qt::MoveAction, -1, -1, dest)) << p.name;
            EXPECT_EQ(question, "Do you want to move or copy this asset?") << p.name;
            EXPECT_EQ(ReadFile(Path("dest/a.txt")), "text of a") << p.name;
            EXPECT_TRUE(fs::exists(Path("a.txt"))) << p.name << ": a copy leaves the original";
            EXPECT_TRUE(m_processor.m_requests.empty()) << p.name << ": copies are made locally";
        }
    }

    TEST_F(FolderDropTest, ProxiesMoveSourcesAsFilesAndFoldersAndProductsAsFolderContents)
    {
        const AssetBrowserEntry* product = EntryNamed("a.product", Type::Product);
        ASSERT_NE(product, nullptr);
        const std::string productPath = product->GetFullPath().c_str();
        const std::string productName = product->GetFullPath().Filename().String().c_str();
        for (const PromptingProxy& p : PromptingProxies)
        {
            // The processor is shared by both rounds, so the requests of the first proxy must not
            // count for the second.
            m_processor.m_requests.clear();
            std::unique_ptr<QAbstractProxyModel> proxy = p.make();
            proxy->setSourceModel(&m_filterModel);
            // Three entries with two answers each make six. The check at the end of the round that
            // no answer is left proves that each was used.
            for (int i = 0; i < 6; ++i)
            {
                m_processor.Answer(true); // each move's check, then the move
            }
            VqTest::ClickInNextMessageBox("Move");
            // Unlike the model, a proxy takes several entries with a folder among them.
            auto data = Drag({ EntryNamed("a.txt", Type::Source), EntryNamed("sub", Type::Folder), product });
            // Here the drop comes in as a copy and the Move button decides.
            EXPECT_TRUE(proxy->dropMimeData(data.get(), Qt::CopyAction, -1, -1, VqTest::FindRow(*proxy, "dest", Type::Folder))) << p.name;
            EXPECT_EQ(m_processor.m_requests,
                (std::vector<std::string>{ "0 " + Path("a.txt") + " > " + Path("dest/a.txt"),
                                           "1 " + Path("a.txt") + " > " + Path("dest/a.txt"),
                                           "0 " + Path("sub/*") + " > " + Path("dest/sub/*"),
                                           "1 " + Path("sub/*") + " > " + Path("dest/sub/*"),
                                           "0 " + productPath + "/* > " + Path("dest/" + productName + "/*"),
                                           "1 " + productPath + "/* > " + Path("dest/" + productName + "/*") }))
                << p.name;
            EXPECT_TRUE(m_processor.m_answers.empty()) << p.name;
        }
    }

    TEST_F(FolderDropTest, ProxiesPlaceAnEmptyFolderInTheTargetInsteadOfLosingIt)
    {
        AssetBrowserThumbnailViewProxyModel grid;
        grid.setSourceModel(&m_filterModel);
        const QModelIndex dest = VqTest::FindRow(grid, "dest", Type::Folder);
        auto data = Drag({ EntryNamed("empty", Type::Folder) });

        VqTest::ClickInNextMessageBox("Copy");
        EXPECT_TRUE(grid.dropMimeData(data.get(), Qt::MoveAction, -1, -1, dest));
        EXPECT_TRUE(fs::is_directory(Path("dest/empty")));
        EXPECT_TRUE(fs::is_directory(Path("empty")));

        // Makes room for the move below, which has to create dest/empty itself. fs::remove deletes
        // a directory only when it is empty.
        fs::remove(Path("dest/empty"));
        // One arranged click answers one question, so the second drop needs its own.
        VqTest::ClickInNextMessageBox("Move");
        EXPECT_TRUE(grid.dropMimeData(data.get(), Qt::MoveAction, -1, -1, dest));
        EXPECT_TRUE(fs::is_directory(Path("dest/empty")));
        EXPECT_FALSE(fs::exists(Path("empty")));
        EXPECT_TRUE(m_processor.m_requests.empty()) << "the asset processor has nothing to move";
    }

    TEST_F(FolderDropTest, ProxiesDeclineWhatIsNoEntryDropOntoAFolderAndACancelledChoiceTouchesNothing)
    {
        AssetBrowserTableViewProxyModel table;
        table.setSourceModel(&m_filterModel);
        const QModelIndex dest = VqTest::FindRow(table, "dest", Type::Folder);
        auto file = Drag({ EntryNamed("a.txt", Type::Source) });
        // An ignored drop counts as accepted and does nothing, and no answer is arranged because
        // no question is expected.
        EXPECT_TRUE(table.dropMimeData(file.get(), Qt::IgnoreAction, -1, -1, dest));
        EXPECT_FALSE(table.dropMimeData(file.get(), Qt::MoveAction, -1, -1, VqTest::FindRow(table, "b.png", Type::Source)));
        EXPECT_FALSE(table.dropMimeData(file.get(), Qt::MoveAction, -1, -1, QModelIndex())) << "the root is no folder";
        // Plain text is not entry data, even when it spells the name of an existing file.
        QMimeData text;
        text.setText("a.txt");
        EXPECT_FALSE(table.dropMimeData(&text, Qt::MoveAction, -1, -1, dest));

        // No button has this text, so the box is closed without a choice and the drop must report
        // false.
        VqTest::ClickInNextMessageBox("no such button: the box is closed");
        EXPECT_FALSE(table.dropMimeData(file.get(), Qt::MoveAction, -1, -1, dest));
        // The entry's own folder: nothing is asked and nothing happens.
        EXPECT_FALSE(table.dropMimeData(Drag({ EntryNamed("b.png", Type::Source) }).get(), Qt::MoveAction, -1, -1,
            VqTest::FindRow(table, "sub", Type::Folder)));
        EXPECT_FALSE(fs::exists(Path("dest/a.txt")));
        EXPECT_TRUE(m_processor.m_requests.empty());
    }

    TEST_F(FolderDropTest, TheListOffersNoFolderToDropOnAndDeclinesDropsOnItsRows)
    {
        AssetBrowserListModel list;
        list.setSourceModel(&m_filterModel);
        // Fills the list's rows from the source just set; the row count is checked right after.
        list.UpdateListModelMaps();
        ASSERT_EQ(list.rowCount(), 3) << "a.txt, its product and b.png";
        auto file = Drag({ EntryNamed("b.png", Type::Source) });
        EXPECT_TRUE(list.dropMimeData(file.get(), Qt::IgnoreAction, -1, -1, list.index(0, 0)));
        // b.png is tried on each of the three rows, its own included, and each drop must be
        // declined.
        for (int row = 0; row < list.rowCount(); ++row)
        {
            EXPECT_FALSE(list.dropMimeData(file.get(), Qt::MoveAction, -1, -1, list.index(row, 0))) << row;
        }
        EXPECT_TRUE(m_processor.m_requests.empty());
    }

    TEST_F(FolderDropTest, TheModelMovesAndCopiesFilesAndFoldersIntoTheFolder)
    {
        QModelIndex dest;
        // GetEntryIndex takes a non-const pointer while EntryNamed returns a const one; the cast
        // is there for the signature.
        ASSERT_TRUE(m_model.GetEntryIndex(const_cast<AssetBrowserEntry*>(EntryNamed("dest", Type::Folder)), dest));

        VqTest::ClickInNextMessageBox("Copy");
        EXPECT_TRUE(m_model.dropMimeData(Drag({ EntryNamed("a.txt", Type::Source) }).get(), Qt::MoveAction, -1, -1, dest));
        EXPECT_EQ(ReadFile(Path("dest/a.txt")), "text of a");
        EXPECT_TRUE(fs::exists(Path("a.txt")));

        // One answer for the check and one for the move. The copy above needed none.
        m_processor.Answer(true);
        m_processor.Answer(true);
        VqTest::ClickInNextMessageBox("Move");
        EXPECT_TRUE(m_model.dropMimeData(Drag({ EntryNamed("sub", Type::Folder) }).get(), Qt::MoveAction, -1, -1, dest));
        m_processor.Answer(true);
        m_processor.Answer(true);
        VqTest::ClickInNextMessageBox("Move");
        // A product goes as the file of its last path component.
        const AssetBrowserEntry* product = EntryNamed("a.product", Type::Product);
        EXPECT_TRUE(m_model.dropMimeData(Drag({ product }).get(), Qt::MoveAction, -1, -1, dest));
        const std::string productPath = product->GetFullPath().c_str();
        const std::string productName = product->GetFullPath().Filename().String().c_str();
        EXPECT_EQ(m_processor.m_requests, (std::vector<std::string>{ "0 " + Path("sub/*") + " > " + Path("dest/sub/*"),
                                                                     "1 " + Path("sub/*") + " > " + Path("dest/sub/*"),
                                                                     "0 " + productPath + " > " + Path("dest/" + productName),
                                                                     "1 " + productPath + " > " + Path("dest/" + productName) }));

        m_processor.m_requests.clear();
        // No processor answers are queued for this move, since the empty folder is handled on
        // disk.
        VqTest::ClickInNextMessageBox("Move");
        EXPECT_TRUE(m_model.dropMimeData(Drag({ EntryNamed("empty", Type::Folder) }).get(), Qt::MoveAction, -1, -1, dest));
        EXPECT_TRUE(fs::is_directory(Path("dest/empty")));
        EXPECT_FALSE(fs::exists(Path("empty")));
        EXPECT_TRUE(m_processor.m_requests.empty()) << "an empty folder is moved on disk";
    }

    TEST_F(FolderDropTest, EntriesThatLeaveTheTreeWhileTheQuestionIsOpenAreNeitherMovedNorMovedInto)
    {
        // The move-or-copy question runs the event loop, in which the asset database may drop entries and free them.
        struct Case
        {
            // The entry removed while the question is open, for the trace; fileId below is the id
            // it is removed by.
            const char* gone;
            VQ::s64 fileId;
            // Without its target the drop fails. Without its only source it is still accepted but
            // has nothing to move.
            bool accepted;
        };
        AssetBrowserThumbnailViewProxyModel grid;
        grid.setSourceModel(&m_filterModel);
        const std::pair<const char*, QAbstractItemModel*> ways[] = { { "model", &m_model }, { "thumbnail", &grid } };
        for (const auto& [way, model] : ways)
        {
            for (const Case& c : { Case{ "the target folder", 13, false }, Case{ "the dragged source", 10, true } })
            {
                SCOPED_TRACE(std::string(way) + ": " + c.gone);
                const QModelIndex dest = VqTest::FindRow(*model, "dest", Type::Folder);
                ASSERT_TRUE(dest.isValid());
                // The answers are ready, so a request sent by mistake would get past the check and
                // the move, and show up among the recorded ones.
                m_processor.Answer(true);
                m_processor.Answer(true);
                const auto data = Drag({ EntryNamed("a.txt", Type::Source) });
                ASSERT_TRUE(data->hasFormat(AssetBrowserEntry::GetMimeType()));
                // Proves that the question was really open when the entry went. Without that, an
                // empty request list would say nothing.
                bool asked = false;
                // Runs inside dropMimeData while the box is open, so the locals captured by
                // reference are still alive.
                VqTest::AnswerNextModal(
                    [this, &c, &asked](QWidget* box)
                    {
                        asked = true;
                        // Removes the entry before pressing Move, so the drop resumes with an
                        // entry that is gone from the tree.
                        ASSERT_TRUE(m_world.m_root->RemoveFile(c.fileId));
                        for (QAbstractButton* button : static_cast<QMessageBox*>(box)->buttons())
                        {
                            if (button->text() == "Move")
                            {
                                button->click();
                            }
                        }
                    });
                EXPECT_EQ(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, dest), c.accepted);
                EXPECT_TRUE(asked);
                // The message is evaluated only when the check fails, and then the list has at
                // least one request, so front() is valid.
                EXPECT_TRUE(m_processor.m_requests.empty()) << m_processor.m_requests.front();
                // Both come back for the next case.
                if (c.fileId == 13)
                {
                    AddFolder(13, "dest");
                }
                else
                {
                    // The file entry comes back under its old id first, and the source with its
                    // guid is then registered for that same id.
                    AddFile(10, "a.txt", "text of a");
                    m_world.Source(10, 100, VqTest::SmallProjectSourceGuid);
                }
                // The two answers of this round were not used up. Left in the queue, they would
                // add to those of the next round.
                m_processor.m_answers.clear();
            }
        }
    }

    TEST_F(FolderDropTest, AFolderDroppedOntoItselfOrItsOwnSubfolderIsRefusedWithoutAQuestion)
    {
        AddFolder(15, "sub/deep");
        AssetBrowserThumbnailViewProxyModel grid;
        grid.setSourceModel(&m_filterModel);
        AssetBrowserTableViewProxyModel table;
        table.setSourceModel(&m_filterModel);
        const std::pair<const char*, QAbstractItemModel*> ways[] = { { "model", &m_model }, { "thumbnail", &grid }, { "table", &table } };
        // An empty folder onto itself, a folder with contents onto itself, and a folder onto its
        // own subfolder. With three ways to drop this makes nine rounds.
        const std::pair<const char*, const char*> drops[] = { { "empty", "empty" }, { "sub", "sub" }, { "sub", "deep" } };
        for (const auto& [way, model] : ways)
        {
            for (const auto& [dragged, onto] : drops)
            {
                const QModelIndex target = VqTest::FindRow(*model, onto, Type::Folder);
                ASSERT_TRUE(target.isValid()) << way << " " << onto;
                QString asked;
                // Were a question asked, the user would answer Move.
                VqTest::ClickInNextMessageBox("Move", &asked, 0);
                EXPECT_FALSE(model->dropMimeData(Drag({ EntryNamed(dragged, Type::Folder) }).get(), Qt::MoveAction, -1, -1, target))
                    << way << ": " << dragged << " onto " << onto;
                // Handles events still queued while asked is in scope, because the helper was
                // given its address.
                QApplication::processEvents();
                EXPECT_TRUE(asked.isEmpty()) << way << ": " << dragged << " onto " << onto;
            }
        }
        // A folder wrongly placed inside itself would appear here; the next checks make sure that
        // the refused drops did not remove anything.
        EXPECT_FALSE(fs::exists(Path("empty/empty")));
        EXPECT_TRUE(fs::is_directory(Path("empty")));
        EXPECT_TRUE(fs::is_directory(Path("sub/deep")));
        EXPECT_TRUE(m_processor.m_requests.empty()) << m_processor.m_requests.front();
    }

    TEST_F(FolderDropTest, TheModelRefusesWhileTheProcessorIsNotReadyButProxiesStillCopyLocally)
    {
        QModelIndex dest;
        ASSERT_TRUE(m_model.GetEntryIndex(const_cast<AssetBrowserEntry*>(EntryNamed("dest", Type::Folder)), dest));
        m_processor.m_readiness.m_ready = false;
        // The answer is Copy, so a false result cannot come from a cancelled question; the
        // processor's state is the reason for it.
        VqTest::ClickInNextMessageBox("Copy");
        EXPECT_FALSE(m_model.dropMimeData(Drag({ EntryNamed("a.txt", Type::Source) }).get(), Qt::MoveAction, -1, -1, dest));
        // Checked before the proxy's turn, so the file found at the end must come from the proxy's
        // copy.
        EXPECT_FALSE(fs::exists(Path("dest/a.txt")));

        AssetBrowserThumbnailViewProxyModel grid;
        grid.setSourceModel(&m_filterModel);
        VqTest::ClickInNextMessageBox("Copy");
        // Same entry, same target folder and same answer as above, with the processor still not
        // ready; the proxy instead of the model makes the difference.
        EXPECT_TRUE(grid.dropMimeData(Drag({ EntryNamed("a.txt", Type::Source) }).get(), Qt::MoveAction, -1, -1,
            VqTest::FindRow(grid, "dest", Type::Folder)));
        EXPECT_TRUE(fs::exists(Path("dest/a.txt"))) << "a local copy needs no asset processor";
    }
} // namespace AssetBrowserFolderDropTests
