/*
 * Fills a small asset tree and reads it through the asset browser model, its filter model and the
 * thumbnail grid's proxy, checking what the proxy answers. The fixture chains the three models
 * once; each test then finds rows by name in the proxy and reads their roles, flags or drag data.
 * Two tests add files with awkward names to the live tree and compare the tool tip and the painted
 * tile with the plain name. Indexes belong to the proxy, so they have to be looked up again after
 * it resets.
 */
#include "AssetBrowser/EntryTreeLookup.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserThumbnailViewProxyModel.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailViewDelegate.h>

#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;

    // Project holds a.txt (with one product), the folder sub and sub/b.png.
    class AssetBrowserThumbnailViewProxyModelTest : public VqTest::EditorTest
    {
    protected:
        static inline const VQ::Uuid SourceGuid = VqTest::SmallProjectSourceGuid;

        // The model gets its root before the tree is filled, and the proxies are attached last.
        // Files that a test adds later still pass through the whole chain, which is why the name
        // tests can look up a new row at once.
        AssetBrowserThumbnailViewProxyModelTest()
        {
            m_model.SetRootEntry(VqTest::ShareRoot(m_world));
            VqTest::FillSmallProject(m_world, "pc/a.product");
            m_filterModel.setSourceModel(&m_model);
            m_grid.setSourceModel(&m_filterModel);
        }

        // Searches the proxy itself, so the roles read from the result are the proxy's own
        // answers. An entry that is not found gives an invalid index, which the tests check before
        // relying on it.
        QModelIndex Row(const std::string& name, Type type) { return VqTest::FindRow(m_grid, name, type); }

        // Members are destroyed in reverse order: first the grid proxy, then the filter, the model
        // and the world. A proxy therefore never outlives its source, and the trace is there until
        // the end.
        VqTest::RecordingTrace m_trace;
        VqTest::EntryTreeWorld m_world;
        AssetBrowserModel m_model;
        AssetBrowserFilterModel m_filterModel;
        AssetBrowserThumbnailViewProxyModel m_grid;
    };

    TEST_F(AssetBrowserThumbnailViewProxyModelTest, GridRolesTellExpandableSourcesAndTopLevelRows)
    {
        const QModelIndex project = Row("Project", Type::Folder);
        const QModelIndex txt = Row("a.txt", Type::Source);
        const QModelIndex sub = Row("sub", Type::Folder);
        const QModelIndex png = Row("b.png", Type::Source);
        ASSERT_TRUE(project.isValid() && txt.isValid() && sub.isValid() && png.isValid());

        EXPECT_TRUE(txt.data(IsExpandableRole).toBool()) << "a source with a product";
        EXPECT_FALSE(png.data(IsExpandableRole).toBool());
        EXPECT_FALSE(sub.data(IsExpandableRole).toBool()) << "folders are not expanded in the grid";

        // Top level is measured from this root: a.txt lies directly in Project and counts, while
        // b.png lies one folder deeper in sub and does not, though it is still visible.
        m_grid.SetRootIndex(project);
        EXPECT_TRUE(txt.data(IsTopLevelRole).toBool());
        EXPECT_FALSE(png.data(IsTopLevelRole).toBool());
        EXPECT_TRUE(png.data(IsVisibleRole).toBool());

        EXPECT_EQ(txt.data(Qt::ToolTipRole).toString(), "a.txt");
        EXPECT_TRUE(txt.data(Qt::DecorationRole).isValid());
        // "tx" occurs inside a.txt, so the display text is no longer the bare name. The test only
        // asks for a difference, not for a particular markup.
        m_grid.SetSearchString("tx");
        EXPECT_NE(txt.data(Qt::DisplayRole).toString(), "a.txt");
    }

    TEST_F(AssetBrowserThumbnailViewProxyModelTest, TheToolTipShowsAnyNameAsItIs)
    {
        // Every name gets an id of its own, counting up from 30, so the files of earlier rounds
        // stay in the tree beside the new one.
        VQ::s64 id = 30;
        for (const char* hostile : VqTest::HostileNames)
        {
            const std::string name = std::string(hostile) + ".png";
            m_world.File(id++, 1, name.c_str());
            const QModelIndex row = Row(name, Type::Source);
            ASSERT_TRUE(row.isValid()) << name;
            // What ToolTipShows makes of the text is compared, not the role's raw string, so the
            // role may hold something other than the bare name as long as the name is what
            // appears.
            EXPECT_EQ(VqTest::ToolTipShows(row.data(Qt::ToolTipRole).toString()).toStdString(), name);
        }
    }

    TEST_F(AssetBrowserThumbnailViewProxyModelTest, ATilePaintsAnyNameAsItIs)
    {
        // A tile's name is painted below its frame, on the view's background: that strip is compared with
        // the name drawn as text by the tile's own wrapping.
        const QRect tile(0, 0, 96, 140);
        QFont font;
        const QFontMetrics metrics(font);
        // The strip is two text lines and a few pixels high. With a font height of 15 the tile's
        // bottom is 139, so the strip starts at 139 - 30 - 3 = 106 and covers rows 106 to 139 over
        // the full width of 96.
        const QRect nameArea(QPoint(0, tile.bottom() - 2 * metrics.height() - 3), tile.bottomRight());
        // Both pictures start from the same size, format and black ground, so only the drawing
        // differs. The painter ends before the image is copied, and the crop drops the tile's
        // frame and thumbnail from the comparison.
        const auto paint = [&](const std::function<void(QPainter&)>& draw)
        {
            QImage image(tile.size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            draw(painter);
            painter.end();
            return image.copy(nameArea);
        };
        VqQtComponents::AssetFolderThumbnailViewDelegate delegate;
        VQ::s64 id = 30;
        // With Project as the root, the files added below are top-level rows, which the loop
        // asserts before it paints them.
        m_grid.SetRootIndex(Row("Project", Type::Folder));
        for (const char* hostile : VqTest::HostileNames)
        {
            const std::string name = std::string(hostile) + ".png";
            m_world.File(id++, 1, name.c_str());
            const QModelIndex row = Row(name, Type::Source);
            ASSERT_TRUE(row.isValid() && row.data(IsTopLevelRole).toBool()) << name;
            // The font, the metrics and the white text match those of the reference drawing below.
            // The state is enabled only, neither selected nor hovered, so no highlight enters the
            // strip.
            QStyleOptionViewItem option;
            option.rect = tile;
            option.font = font;
            option.fontMetrics = metrics;
            option.palette.setColor(QPalette::Text, Qt::white);
            option.state = QStyle::State_Enabled;
            const QImage painted = paint([&](QPainter& painter) { delegate.paint(&painter, option, row); });
            const QImage asText = paint(
                [&](QPainter& painter)
                {
                    const QString wrapped = VqQtComponents::AssetFolderThumbnailViewDelegate::wrapName(metrics, QString::fromStdString(name), nameArea.width());
                    painter.setFont(font);
                    painter.setPen(Qt::white);
                    // A name that wraps is drawn from the left and one that fits on a single line
                    // is centred. The comparison is pixel by pixel, so this choice has to agree
                    // with the delegate's.
                    painter.drawText(nameArea, wrapped.contains('\n') ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignHCenter | Qt::AlignTop, wrapped);
                });
            EXPECT_TRUE(painted == asText) << name;
        }
    }

    TEST_F(AssetBrowserThumbnailViewProxyModelTest, SearchResultsShowOnlyTheEntriesThatMatchThemselves)
    {
        VqTest::ReadyBrowser ready;
        // True for b.png alone: sub does not match by its own name, it merely contains the match.
        auto onlyPng = QSharedPointer<CustomFilter>::create([](const AssetBrowserEntry* entry) { return entry && entry->GetName() == "b.png"; });
        onlyPng->SetFilterPropagation(AssetBrowserEntryFilter::Down);
        m_filterModel.SetFilter(onlyPng);

        QSignalSpy reset(&m_grid, &QAbstractItemModel::modelReset);
        // The second call sets the mode that is already on and must not reset the model again,
        // hence one reset for two calls.
        m_grid.SetShowSearchResultsMode(true);
        m_grid.SetShowSearchResultsMode(true);
        EXPECT_EQ(reset.count(), 1);
        // Looked up only after the mode change, because a model reset invalidates indexes taken
        // before it.
        const QModelIndex sub = Row("sub", Type::Folder);
        const QModelIndex png = Row("b.png", Type::Source);
        EXPECT_FALSE(sub.data(IsVisibleRole).toBool());
        EXPECT_FALSE(sub.data(IsTopLevelRole).toBool());
        EXPECT_TRUE(png.data(IsVisibleRole).toBool());
        EXPECT_TRUE(png.data(IsTopLevelRole).toBool());
    }

    TEST_F(AssetBrowserThumbnailViewProxyModelTest, EntriesDragAsEntryDataAndFoldersTakeDrops)
    {
        const QModelIndex txt = Row("a.txt", Type::Source);
        EXPECT_TRUE(m_grid.flags(Row("sub", Type::Folder)) & Qt::ItemIsDropEnabled);
        EXPECT_TRUE(m_grid.flags(txt) & Qt::ItemIsDragEnabled);
        EXPECT_TRUE(m_grid.flags(txt) & Qt::ItemIsEditable);
        EXPECT_TRUE(m_grid.mimeTypes().contains(AssetBrowserEntry::GetMimeType()));
        // The caller owns the returned data, so it goes into a unique_ptr. The invalid index in
        // the list must be skipped: exactly one entry is read back.
        std::unique_ptr<QMimeData> data(m_grid.mimeData({ txt, QModelIndex() }));
        VQStd::vector<const AssetBrowserEntry*> entries;
        ASSERT_TRUE(Utils::FromMimeData(data.get(), entries));
        EXPECT_EQ(entries, VQStd::vector<const AssetBrowserEntry*>{ VqTest::FindEntry(*m_world.m_root, "a.txt", Type::Source) });

        EXPECT_FALSE(m_grid.data(QModelIndex()).isValid());
        EXPECT_TRUE(m_trace.Saw("Couldn't fetch asset entry for the given index."));
    }
} // namespace
