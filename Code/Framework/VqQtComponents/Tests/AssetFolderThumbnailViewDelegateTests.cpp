/*
 * Paints single tiles and drag images off screen and reads the pixels back, because what the
 * delegate draws cannot be asked for in any other way. A fixture adds items to a model and paints
 * one of them on a black image with white text, so text, caret and frame can be told from the
 * background by brightness or colour. Many checks paint two tiles that differ in one role or one
 * state and compare the results. Name wrapping and configuration reading are tested directly,
 * without painting.
 */
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailView.h>
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailViewDelegate.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Support/ReadBesideFifo.h>

#include <QFontMetrics>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QSettings>
#include <QStandardItemModel>

#include <fstream>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::AssetFolderThumbnailView;
    using VqQtComponents::AssetFolderThumbnailViewConfig;
    using VqQtComponents::AssetFolderThumbnailViewDelegate;
    namespace Roles = VqQtComponents::AssetFolderThumbnailRoles;

    class AssetFolderThumbnailDelegateTest : public VqTest::EditorTest
    {
    protected:
        // Answers the item so that a test can set more roles on it. The model owns it.
        QStandardItem* addItem(const QString& name, bool topLevel)
        {
            auto* item = new QStandardItem(name);
            item->setData(topLevel, Roles::TopLevel);
            m_model.appendRow(item);
            return item;
        }

        // Paints one tile of 96 x 140 on a black image and returns it.
        QImage paintTile(const QModelIndex& index, QStyle::State state)
        {
            AssetFolderThumbnailViewDelegate delegate;
            AssetFolderThumbnailViewConfig config = AssetFolderThumbnailViewConfig::defaultConfig();
            // Child tiles are filled in the status box's own colour by default.
            config.childThumbnail.backgroundColor = QColor(90, 90, 90);
            // The delegate paints from the configuration it is given here, so this has to come
            // before the paint call.
            delegate.polish(config);
            QImage image(96, 140, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 96, 140);
            // The default font is also the one the tests measure with, so their line heights agree
            // with those painted.
            option.font = QFont();
            option.fontMetrics = QFontMetrics(option.font);
            option.palette.setColor(QPalette::Text, Qt::white);
            // The state carries what a view knows about the tile: selected, or, as
            // State_DownArrow, closed with children to expand.
            option.state = state;
            delegate.paint(&painter, option, index);
            return image;
        }

        QStandardItemModel m_model;
    };

    TEST_F(AssetFolderThumbnailDelegateTest, NamesWrapIntoBaseAndExtensionOrAtTheWidth)
    {
        const QFontMetrics metrics{ QFont() };
        // Wide enough for the three short names on one line, so a break in them comes from the dot
        // and not from the width.
        const int wide = metrics.horizontalAdvance(QStringLiteral("crate_large")) + 4;
        struct Case
        {
            QString text;
            int width;
            QString expected;
        };
        // The name breaks at its last dot, and the dot itself is dropped: "archive.tar.gz" gives
        // "archive.tar" and "gz". A dot at the very start separates no extension, so ".hidden"
        // stays on one line.
        const Case cases[] = {
            { "crate.fbx", wide, "crate\nfbx" },
            { ".hidden", wide, ".hidden" },
            { "barrel", wide, "barrel" },
            { "archive.tar.gz", 1000, "archive.tar\ngz" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text.toStdString());
            EXPECT_EQ(AssetFolderThumbnailViewDelegate::wrapName(metrics, c.text, c.width), c.expected);
        }

        // A long name without a dot breaks so that the first line fits and the rest is left-elided.
        const QString longName = QString(40, QLatin1Char('m'));
        // Room for ten letters, while the name has forty. Two lines hold about twenty of them, so
        // something has to be elided.
        const int width = metrics.horizontalAdvance(QString(10, QLatin1Char('m')));
        const QStringList lines = AssetFolderThumbnailViewDelegate::wrapName(metrics, longName, width).split('\n');
        ASSERT_EQ(lines.size(), 2);
        EXPECT_LE(metrics.horizontalAdvance(lines[0]), width);
        EXPECT_LE(metrics.horizontalAdvance(lines[1]), width);
        // U+2026 is the ellipsis. Eliding on the left keeps the end of the name readable.
        EXPECT_TRUE(lines[1].startsWith(QChar(0x2026)));

        // A long base with an extension keeps the extension at the end of the second line.
        const QString withExtension = QString(40, QLatin1Char('m')) + ".fbx";
        const QStringList parts = AssetFolderThumbnailViewDelegate::wrapName(metrics, withExtension, width).split('\n');
        ASSERT_EQ(parts.size(), 2);
        // The extension must survive the eliding, since it tells what kind of file the tile stands
        // for.
        EXPECT_TRUE(parts[1].endsWith("fbx"));
        EXPECT_LE(metrics.horizontalAdvance(parts[1]), width);
    }

    TEST_F(AssetFolderThumbnailDelegateTest, TilesShowSelectionStatusAndExpandButtonOnlyWhereTheyApply)
    {
        const AssetFolderThumbnailViewConfig config = AssetFolderThumbnailViewConfig::defaultConfig();
        QStandardItem* top = addItem("crate", true);
        // Both tiles get the same status, so a box that appears on one of them alone comes from
        // the top-level role and not from the status.
        top->setData(QStringLiteral("busy"), Qt::StatusTipRole);
        QStandardItem* child = addItem("lid", false);
        child->setData(QStringLiteral("busy"), Qt::StatusTipRole);

        // The frame's left edge runs down the tile at x = 0.
        const QImage plain = paintTile(top->index(), QStyle::State_None);
        const QImage selected = paintTile(top->index(), QStyle::State_Selected);
        EXPECT_EQ(plain.pixelColor(0, 40).blue(), config.rootThumbnail.borderColor.blue());
        // Bounds instead of an exact colour: it is enough that the selected frame is clearly blue.
        EXPECT_GT(selected.pixelColor(0, 40).blue(), 200);
        EXPECT_LT(selected.pixelColor(0, 40).red(), 80);

        // Status box in the top-right corner of top-level tiles only.
        EXPECT_EQ(plain.pixelColor(88, 8), AssetFolderThumbnailViewDelegate::statusBoxColor());
        const QImage childTile = paintTile(child->index(), QStyle::State_None);
        EXPECT_NE(childTile.pixelColor(88, 8), AssetFolderThumbnailViewDelegate::statusBoxColor());

        // The expand caret (white) appears on closed expandable top-level tiles, never on children.
        auto caretPixels = [](const QImage& image) {
            // Counts nearly white pixels in a strip at the right edge, x from 82 to 95 and y from
            // 30 to 69. Each comparison adds 0 or 1.
            int count = 0;
            for (int y = 30; y < 70; ++y)
                for (int x = 82; x < 96; ++x)
                    count += image.pixelColor(x, y).lightness() > 230;
            return count;
        };
        EXPECT_EQ(caretPixels(plain), 0);
        // More than ten pixels, so that a stray bright one is not taken for a caret.
        EXPECT_GT(caretPixels(paintTile(top->index(), QStyle::State_DownArrow)), 10);
        // The child gets the same state as the tile above and must still show no caret.
        EXPECT_EQ(caretPixels(paintTile(child->index(), QStyle::State_DownArrow)), 0);
    }

    TEST_F(AssetFolderThumbnailDelegateTest, OneLineNamesAreCentredAndWrappedNamesStartAtTheLeft)
    {
        const QModelIndex shortName = addItem("box", true)->index();
        const QModelIndex longName = addItem(QString(30, QLatin1Char('m')), true)->index();
        auto leftmostText = [](const QImage& image) {
            // The search covers the bottom two text lines and a few pixels more. With a line
            // height of 16 it starts at y = 139 - 32 - 3 = 104. Columns are walked from the left,
            // so the first bright pixel found is the leftmost, and -1 means there was no text.
            const int h = QFontMetrics(QFont()).height();
            for (int x = 0; x < image.width(); ++x)
                for (int y = 139 - 2 * h - 3; y < 140; ++y)
                    if (image.pixelColor(x, y).lightness() > 128)
                        return x;
            return -1;
        };
        // A short name in a tile 96 wide leaves a wide margin on both sides when it is centred.
        EXPECT_GT(leftmostText(paintTile(shortName, QStyle::State_None)), 30);
        const int wrapped = leftmostText(paintTile(longName, QStyle::State_None));
        // Needed before the upper bound: the -1 for no text at all would pass that one.
        EXPECT_GE(wrapped, 0);
        EXPECT_LT(wrapped, 4);
    }

    TEST_F(AssetFolderThumbnailDelegateTest, ANameThatReadsAsMarkupIsPaintedAsPlainText)
    {
        // File names may hold what looks like a tag. Taken for mark-up, an image naming a FIFO made the tile
        // open the FIFO, and painting waited for a writer that never came.
        VqTest::TempFolder folder;
        const std::filesystem::path fifo = folder.Path() / "pipe.png";
        // The first name is an image tag that points at the FIFO, the others are a complete tag
        // and one that starts inside the name.
        const QString names[] = { QStringLiteral("<img src=\"%1\">").arg(QString::fromStdString(fifo.string())),
            QStringLiteral("<b>x</b>"), QStringLiteral("a<i>b") };
        VqTest::ReadBesideFifoOnThisThread(fifo,
            [&]
            {
                for (const QString& name : names)
                {
                    SCOPED_TRACE(name.toStdString());
                    // This item says nothing about its name being rich text, so the delegate has
                    // to decide. The second item with the same name says it is plain, and both
                    // must come out alike.
                    const QModelIndex guessed = addItem(name, true)->index();
                    QStandardItem* plain = addItem(name, true);
                    plain->setData(false, Roles::NameIsRichText);
                    // Painted as the tile of a model that says its name is plain text: the characters themselves.
                    EXPECT_EQ(paintTile(guessed, QStyle::State_None), paintTile(plain->index(), QStyle::State_None));
                }
                return 0;
            });
        // A model's own mark-up is still read as mark-up.
        QStandardItem* rich = addItem(QStringLiteral("<b>x</b>"), true);
        // The same text, once declared rich and once plain, must give different pictures. This
        // also shows that the comparison above is able to fail.
        rich->setData(true, Roles::NameIsRichText);
        QStandardItem* plain = addItem(QStringLiteral("<b>x</b>"), true);
        plain->setData(false, Roles::NameIsRichText);
        EXPECT_NE(paintTile(rich->index(), QStyle::State_None), paintTile(plain->index(), QStyle::State_None));
    }

    TEST_F(AssetFolderThumbnailDelegateTest, DragImagesStackShadowsForSeveralItems)
    {
        // Three items are enough for the largest case below.
        for (int i = 0; i < 3; ++i)
        {
            addItem(QStringLiteral("item%1").arg(i), true);
        }
        AssetFolderThumbnailView view;
        view.setModel(&m_model);
        // Nothing to drag gives a null image.
        EXPECT_TRUE(view.CreateDragImage({}).isNull());
        struct Case
        {
            int count;
            bool farShadow;
            bool nearShadow;
        };
        // One item has no shadow, two add the near one, three add the far one as well.
        for (const Case& c : { Case{ 1, false, false }, Case{ 2, false, true }, Case{ 3, true, true } })
        {
            SCOPED_TRACE(c.count);
            QModelIndexList indexes;
            for (int i = 0; i < c.count; ++i)
            {
                indexes.append(m_model.index(i, 0));
            }
            const QImage image = view.CreateDragImage(indexes);
            // The size does not grow with the number of items, so the fixed sample points below
            // hold for every case.
            ASSERT_EQ(image.size(), QSize(44, 56));
            // Each sample point lies where one layer alone is expected to reach: (41, 50) the far
            // shadow, (38, 40) the near one, (18, 27) the tile itself. The point near the top-left
            // corner must stay transparent.
            EXPECT_EQ(image.pixelColor(41, 50).alpha() > 0, c.farShadow);
            EXPECT_EQ(image.pixelColor(38, 40).alpha() > 0, c.nearShadow);
            EXPECT_GT(image.pixelColor(18, 27).alpha(), 0);
            EXPECT_EQ(image.pixelColor(1, 2).alpha(), 0);
        }
        // A selected first item draws the selected border also in the drag image.
        view.selectionModel()->select(m_model.index(0, 0), QItemSelectionModel::Select);
        // The left edge at half the height of 56, where the frame runs straight down.
        const QColor edge = view.CreateDragImage({ m_model.index(0, 0) }).pixelColor(0, 27);
        EXPECT_GT(edge.blue(), 200);
    }

    TEST_F(AssetFolderThumbnailDelegateTest, ConfigurationKeepsDefaultsForMissingKeysAndTakesBadColoursAsInvalid)
    {
        VqTest::TempFolder folder("vq-thumbnail-config-");
        const std::string path = (folder.Path() / "AssetFolderThumbnailViewConfig.ini").string();
        // The first key stands before any section and so belongs to no group. The stream is closed
        // at the end of the statement, so the settings read a complete file.
        std::ofstream(path) << "ViewportPadding=4\n[RootThumbnail]\nWidth=120\nBorderColor=#FF0000\n"
                               "SelectedBorderColor=notacolour\n[ExpandButton]\nCaretHeight=5.5\n";
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        const AssetFolderThumbnailViewConfig read = AssetFolderThumbnailViewConfig::loadConfig(settings);
        const AssetFolderThumbnailViewConfig defaults = AssetFolderThumbnailViewConfig::defaultConfig();
        EXPECT_EQ(read.viewportPadding, 4);
        EXPECT_EQ(read.rootThumbnail.width, 120);
        // The group is in the file but this key is not: a missing key falls back to its default
        // one by one, not by whole groups.
        EXPECT_EQ(read.rootThumbnail.height, defaults.rootThumbnail.height);
        EXPECT_EQ(read.rootThumbnail.borderColor, QColor(Qt::red));
        // A key that is present but holds no colour gives an invalid colour. It does not fall back
        // to the default as a missing key does.
        EXPECT_FALSE(read.rootThumbnail.selectedBorderColor.isValid());
        EXPECT_EQ(read.childThumbnail.borderColor, defaults.childThumbnail.borderColor);
        EXPECT_DOUBLE_EQ(read.expandButton.caretHeight, 5.5);
        EXPECT_EQ(read.topItemsHorizontalSpacing, 18);
    }
} // namespace
