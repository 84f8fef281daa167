/*
 * Checks the asset completer's table model, popup view and row delegate against a small fake asset
 * browser. A test fills the model through SetFilter, or refills it through RefreshAssetList, and
 * reads names, ids, tool tips and highlighted mark-up back through the usual item model calls. The
 * fake browser answers on a bus, so it has to be connected before a model is constructed; a model
 * built without it reports an error and stays empty. Tests that need more assets add them to the
 * fake project first and fill or refresh the model afterwards.
 */
#include "AssetControlTestWorld.h"

#include <VqToolsFramework/UI/PropertyEditor/Model/AssetCompleterListView.h>
#include <VqToolsFramework/UI/PropertyEditor/Model/AssetCompleterModel.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStringListModel>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using World = VqTest::AssetControlBrowserWorld;
    using VQ::Data::AssetId;

    // The trace is declared before the browser, so it exists while the fake project is built and
    // is destroyed after the browser has left the bus.
    class AssetCompleterModelTest : public VqTest::EditorTest
    {
    protected:
        // Reads the display role, which is what data() returns by default. In column 1 that is
        // mark-up as soon as a search text is set, so bare names have to be read from column 0.
        std::vector<std::string> Names(const AssetCompleterModel& model, int column = 0)
        {
            std::vector<std::string> names;
            for (int row = 0; row < model.rowCount(); ++row)
            {
                names.push_back(model.data(model.index(row, column)).toString().toStdString());
            }
            return names;
        }
        // Keeps the row order and any duplicates, so comparing the result with a list checks
        // sorting and completeness at once.
        std::vector<AssetId> Ids(AssetCompleterModel& model)
        {
            std::vector<AssetId> ids;
            for (int row = 0; row < model.rowCount(); ++row)
            {
                ids.push_back(model.GetAssetIdFromIndex(model.index(row, 0)));
            }
            return ids;
        }

        VqTest::RecordingTrace m_trace;
        World m_browser;
    };

    TEST_F(AssetCompleterModelTest, TheFilterListsProductsOfTheAcceptedTypesInTheBrowsersOrder)
    {
        struct Case
        {
            const char* what;
            VQStd::vector<VQ::Data::AssetType> types;
            std::vector<AssetId> ids;
        };
        // The sorted tree lists folders first, then files by name (GrassLeaf.mat before GrassLeaf.mesh); products follow their source.
        const Case cases[] = {
            { "two types", { World::MeshType, World::SoundType }, { World::LeafMesh, World::LandMesh, World::RockMesh, World::RockSound } },
            { "one type", { World::MaterialType }, { World::LeafMaterial } },
            { "no type: every product", {},
                { World::LeafMaterial, World::LeafMesh, World::LandMesh, World::RockMesh, World::RockSound } },
            { "an unknown type", { VQ::Uuid::CreateString("{0E5A0009-0000-4000-8000-000000000000}") }, {} },
        };
        // One model goes through all four filters, so each case also shows that the rows of the
        // case before are gone: 4 rows, then 1, then 5, then 0.
        AssetCompleterModel model;
        for (const Case& c : cases)
        {
            // A new spy for each case starts its count at 0. The last case ends without rows and
            // must still give exactly one reset.
            QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
            model.SetFilter(c.types);
            EXPECT_EQ(Ids(model), c.ids) << c.what;
            EXPECT_EQ(resets.count(), 1) << c.what << ": one reset, no row insertions";
        }
        EXPECT_EQ(model.columnCount(), 2);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetCompleterModelTest, ASingleTypeFiltersLikeAListOfThatType)
    {
        AssetCompleterModel single;
        single.SetFilter(World::MeshType);
        AssetCompleterModel list;
        list.SetFilter(VQStd::vector<VQ::Data::AssetType>{ World::MeshType });
        EXPECT_EQ(Names(single), Names(list));
        EXPECT_EQ(Names(single), (std::vector<std::string>{ "GrassLeaf.mesh", "Grassland.mesh", "rock.mesh" }));
        // The meshes are sorted GrassLeaf, Grassland, rock, so row 2 is rock.mesh. Name, path and
        // tool tip are asked through different columns and have to agree, as the row alone decides
        // the asset.
        EXPECT_EQ(single.GetNameFromIndex(single.index(2, 1)), "rock.mesh");
        EXPECT_EQ(single.GetPathFromIndex(single.index(2, 0)), single.data(single.index(2, 1), Qt::ToolTipRole).toString().toStdString());
    }

    TEST_F(AssetCompleterModelTest, TheTypedTextIsMarkedInTheSecondColumnOnly)
    {
        AssetCompleterModel model;
        model.SetFilter(World::MeshType);
        EXPECT_EQ(Names(model, 1), Names(model, 0)) << "no highlight text: both columns plain";

        // The match ignores case, and the typed text itself goes between the tags: GrassLeaf.mesh
        // is shown with a small l in column 1, while column 0 keeps the capital one.
        model.SearchStringHighlight("leaf");
        EXPECT_EQ(model.data(model.index(0, 0)).toString(), "GrassLeaf.mesh");
        EXPECT_EQ(model.data(model.index(0, 1)).toString(),
            "<span style=\"color: #fff;\">Grass<span style=\"background-color: #498FE1\">leaf</span>.mesh</span>")
            << "marked in the typed spelling";
        // Each occurrence is marked on its own. Grassland.mesh holds three of them, and the two
        // neighbours give two spans side by side instead of one span around both.
        model.SearchStringHighlight("s");
        EXPECT_EQ(model.data(model.index(1, 1)).toString(),
            "<span style=\"color: #fff;\">Gra<span style=\"background-color: #498FE1\">s</span>"
            "<span style=\"background-color: #498FE1\">s</span>land.me<span style=\"background-color: #498FE1\">s</span>h</span>");
        for (int column : { 0, 1 })
        {
            const QString tip = model.data(model.index(2, column), Qt::ToolTipRole).toString();
            EXPECT_TRUE(tip.endsWith("rock.mesh")) << tip.toStdString();
        }
        EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).isValid());
    }

    // The typed text and the asset's name both end up in rich text, so <, > and & from either have
    // to come out as entities. A typed text that does not occur in the name leaves it with the
    // outer span alone.
    TEST_F(AssetCompleterModelTest, TypedMarkUpIsShownAsTextNotRead)
    {
        AssetCompleterModel model;
        model.SetFilter(World::MeshType);
        struct Case
        {
            QString typed;
            QString marked;
        };
        // Row 0 is GrassLeaf.mesh. It holds no <, and it is far shorter than 100000 characters, so
        // three cases mark nothing; f.m runs across the dot, so the extension is part of the
        // searched text.
        const Case cases[] = {
            { "<b>", "<span style=\"color: #fff;\">GrassLeaf.mesh</span>" },
            { "a<", "<span style=\"color: #fff;\">GrassLeaf.mesh</span>" },
            { "f.m", "<span style=\"color: #fff;\">GrassLea<span style=\"background-color: #498FE1\">f.m</span>esh</span>" },
            { QString(100000, 'x'), "<span style=\"color: #fff;\">GrassLeaf.mesh</span>" },
        };
        for (const Case& c : cases)
        {
            model.SearchStringHighlight(c.typed);
            // The text is cut to ten characters for the message, as one case is 100000 characters
            // long.
            EXPECT_EQ(model.data(model.index(0, 1)).toString(), c.marked) << c.typed.left(10).toStdString();
        }

        // A name is shown as it stands too, whatever characters the file system allowed in it.
        m_browser.m_world.Product(World::RockSource, 4, "pc/R&D<i>.mesh", World::MeshType);
        // The product was added after SetFilter, so the rows have to be refilled; the refresh
        // works with the mesh filter set before.
        model.RefreshAssetList();
        model.SearchStringHighlight("d<");
        QModelIndex odd;
        // The row of the new name depends on the sort order, so it is searched by its plain name.
        // The index kept is the one in column 1, the marked text; siblingAtColumn leads back to
        // the plain one.
        for (int row = 0; row < model.rowCount(); ++row)
        {
            odd = model.GetNameFromIndex(model.index(row, 0)) == "R&D<i>.mesh" ? model.index(row, 1) : odd;
        }
        ASSERT_TRUE(odd.isValid());
        EXPECT_EQ(model.data(odd.siblingAtColumn(0)).toString(), "R&D<i>.mesh");
        EXPECT_EQ(model.data(odd).toString(), "<span style=\"color: #fff;\">R&amp;<span style=\"background-color: #498FE1\">d&lt;</span>i&gt;.mesh</span>");
    }

    TEST_F(AssetCompleterModelTest, IndexesOutsideTheListGiveEmptyAnswers)
    {
        AssetCompleterModel model;
        model.SetFilter(World::MaterialType);
        ASSERT_EQ(model.rowCount(), 1);
        QStringListModel other(QStringList{ "a", "b", "c" });
        // Two kinds of wrong index: an invalid one, and a valid one of another model whose row 2
        // lies beyond this model's single row.
        for (const QModelIndex& index : { QModelIndex(), other.index(2, 0) })
        {
            EXPECT_FALSE(model.GetAssetIdFromIndex(index).IsValid());
            EXPECT_TRUE(model.GetNameFromIndex(index).empty());
            EXPECT_TRUE(model.GetPathFromIndex(index).empty());
            EXPECT_FALSE(model.data(index).isValid());
        }
        EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
        EXPECT_EQ(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        EXPECT_EQ(model.GetAssetEntry(QModelIndex()), nullptr);
        // This counts the errors of the whole test, so the many calls with wrong indexes above do
        // not each leave an entry in the trace.
        EXPECT_EQ(m_trace.Errors().size(), 1u) << "an invalid browser index is reported";
    }

    TEST_F(AssetCompleterModelTest, WithoutAnAssetBrowserTheModelReportsAndStaysEmpty)
    {
        // With no handler left on the bus the constructor gets no browser model, so the error is
        // there before SetFilter is called. The count is asserted, not just expected, because the
        // next check reads element 0.
        m_browser.BusDisconnect();
        AssetCompleterModel model;
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_NE(m_trace.Errors()[0].find("asset browser model was not returned"), std::string::npos);
        model.SetFilter(World::MeshType);
        model.RefreshAssetList();
        EXPECT_EQ(model.rowCount(), 0);
    }

    TEST_F(AssetCompleterModelTest, APopupRowIsTwentyHighAndAHoveredRowGetsABandUnderItsText)
    {
        AssetCompleterModel model;
        model.SetFilter(World::MeshType);
        model.SearchStringHighlight("rock");
        AssetCompleterListView view;
        view.setModel(&model);
        view.setModelColumn(1);
        AssetCompleterDelegate delegate;
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = QRect(0, 0, 200, 20);
        // Text of 6 points needs less than 20 pixels and text of 30 points needs more, so the same
        // height for both shows that the font has no part in it.
        for (int pointSize : { 6, 30 })
        {
            option.font.setPointSize(pointSize);
            EXPECT_EQ(delegate.sizeHint(option, model.index(2, 1)).height(), 20) << pointSize;
        }
        // The paint function below copies this option, so the 30 point font left by the loop has
        // to be replaced first.
        option.font = view.font();

        // Draws row 2 on a fresh black image. The hover flag is set or removed explicitly, because
        // initFrom takes it over from the view if the mouse happens to be above it.
        auto paint = [&](bool hovered)
        {
            QImage image(200, 20, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QStyleOptionViewItem state = option;
            state.state = hovered ? (option.state | QStyle::State_MouseOver) : (option.state & ~QStyle::State_MouseOver);
            QPainter painter(&image);
            delegate.paint(&painter, state, model.index(2, 1));
            return image;
        };
        const QImage plain = paint(false);
        const QImage hovered = paint(true);
        // The band starts at the text rectangle and lies below the text: the far right is text-free.
        EXPECT_EQ(QColor(plain.pixel(195, 18)), QColor(Qt::black));
        // White of opacity p over black gives a red value of about 255 times p, so the accepted
        // values 21 to 39 stand for a band of roughly 8 to 15 percent.
        EXPECT_GT(QColor(hovered.pixel(195, 18)).red(), 20);
        EXPECT_LT(QColor(hovered.pixel(195, 18)).red(), 40) << "translucent white over black";

        view.SelectFirstItem();
        EXPECT_EQ(view.currentIndex().row(), 0);
        // The delegate made above was not handed to the view, so the one found on column 1 was
        // installed by the view itself, and for the marked column alone.
        EXPECT_EQ(view.itemDelegateForColumn(1) != nullptr, true);
        EXPECT_EQ(view.itemDelegateForColumn(0), nullptr);
    }
    TEST_F(AssetCompleterModelTest, NonAsciiNamesReadAsTheBrowserShowsThem)
    {
        const VQ::Uuid source = VQ::Uuid::CreateString("{0E5A1004-0000-4000-8000-000000000004}");
        // The two escapes are the UTF-8 bytes of one letter. The n that follows is no hex digit,
        // so the second escape ends where it should.
        m_browser.m_world.File(14, 1, "Gr\xC3\xBCn.fbx");
        m_browser.m_world.Source(14, 104, source);
        m_browser.m_world.Product(source, 1, "pc/Gr\xC3\xBCn.mesh", World::MeshType);
        AssetCompleterModel model;
        model.SetFilter(World::MeshType);
        // The row is looked up by asset id and not by name, so a misread name fails in the text
        // comparison below instead of looking like a missing row.
        int row = -1;
        for (int i = 0; i < model.rowCount(); ++i)
        {
            row = model.GetAssetIdFromIndex(model.index(i, 0)) == AssetId(source, 1) ? i : row;
        }
        ASSERT_GE(row, 0);
        const QString name = QString::fromUtf8("Gr\xC3\xBCn.mesh");
        EXPECT_EQ(model.data(model.index(row, 0)).toString(), name);
        EXPECT_TRUE(model.data(model.index(row, 0), Qt::ToolTipRole).toString().endsWith(name));
    }

    TEST_F(AssetCompleterModelTest, TheToolTipShowsAnyPathAsItIs)
    {
        VQ::s64 id = 30;
        std::vector<std::string> products;
        // Each name gets a source uuid of its own, because all products share sub id 1. File ids
        // count up from 30, clear of the 10 to 13 that the fake project uses.
        for (const char* hostile : VqTest::HostileNames)
        {
            const VQ::Uuid source = VQ::Uuid::CreateRandom();
            const std::string product = "pc/" + std::string(hostile) + ".mesh";
            m_browser.m_world.File(id, 1, (std::string(hostile) + ".fbx").c_str());
            m_browser.m_world.Source(id, id + 100, source);
            m_browser.m_world.Product(source, 1, product.c_str(), World::MeshType);
            products.push_back(std::string(hostile) + ".mesh");
            ++id;
        }
        AssetCompleterModel model;
        model.SetFilter(World::MeshType);
        std::vector<std::string> shown;
        for (int row = 0; row < model.rowCount(); ++row)
        {
            const std::string tip = VqTest::ToolTipShows(model.data(model.index(row, 0), Qt::ToolTipRole).toString()).toStdString();
            for (const std::string& product : products)
            {
                // The tip has the folder in front of the file name, so only its end is compared.
                // The size check comes first, as the subtraction would wrap around for a tip
                // shorter than the name.
                if (tip.size() >= product.size() && tip.compare(tip.size() - product.size(), std::string::npos, product) == 0)
                {
                    shown.push_back(product);
                }
            }
        }
        // Rows come in the browser's order and the products in the order of creation. Sorting both
        // makes the order irrelevant, while a lost or doubled name still makes the lists differ.
        std::sort(shown.begin(), shown.end());
        std::sort(products.begin(), products.end());
        EXPECT_EQ(shown, products) << "each path's tool tip ends in its own file name";
    }
} // namespace
