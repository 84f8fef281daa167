/*
 * Checks the item model that shows a palette's colours as rows and turns edits into undo commands.
 * The fixture fills a palette and builds a model on it; a test then edits through the model, reads
 * the colours straight from the palette and uses the stack's count to see whether an undo step was
 * made. A refused change must leave both as they were. Drag and drop data is written and read by
 * Palette itself, so the tests do not depend on its format.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteModel.h>

#include <Editor/EditorTestHost.h>

#include "PaletteColors.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QStringListModel>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <memory>

namespace
{
    using VqQtComponents::Palette;
    using VqQtComponents::PaletteModel;

    using PaletteColors::Blue;
    using PaletteColors::Green;
    using PaletteColors::Red;
    using PaletteColors::same;

    const VQ::Color Grey(0.5f, 0.5f, 0.5f, 1);
    const VQ::Color White(1, 1, 1, 1);

    // The caller owns the result and must keep it alive while the model works on the raw pointer.
    std::unique_ptr<QMimeData> mimeOf(const QVector<VQ::Color>& colors)
    {
        auto mime = std::make_unique<QMimeData>();
        Palette(colors).save(mime.get());
        return mime;
    }

    class PaletteModelTest : public VqTest::EditorTest
    {
    protected:
        // Replaces the contents of the palette in place and builds a new model, but leaves the
        // stack alone: commands of an earlier model stay on it unless the test clears it.
        void use(const QVector<VQ::Color>& colors)
        {
            palette = Palette(colors);
            model = std::make_unique<PaletteModel>(&palette, &stack);
        }
        VQ::Color colorAt(int row) const { return palette.colors()[row]; }

        Palette palette;
        QUndoStack stack;
        std::unique_ptr<PaletteModel> model;
    };

    TEST_F(PaletteModelTest, RolesShowTheColour)
    {
        use({ Red, VQ::Color(2.0f, 0.5f, -1.0f, 0.5f) });
        EXPECT_EQ(model->rowCount(), 2);
        EXPECT_EQ(model->rowCount(model->index(0)), 0);
        EXPECT_EQ(model->index(0).data(Qt::DisplayRole).toString(), "#ffff0000");
        // The text is alpha, red, green, blue in hex, with each channel clamped: 2.0 becomes ff,
        // -1.0 becomes 00, and 0.5 times 255 is 127.5, rounded up to 128 or hex 80. ColorRole
        // below returns the stored values unclamped.
        EXPECT_EQ(model->index(1).data(Qt::DisplayRole).toString(), "#80ff8000");
        EXPECT_EQ(model->index(0).data(Qt::DecorationRole).value<QColor>(), QColor(255, 0, 0));
        EXPECT_TRUE(same(model->index(1).data(PaletteModel::ColorRole).value<VQ::Color>(), VQ::Color(2.0f, 0.5f, -1.0f, 0.5f)));
        EXPECT_FALSE(model->index(0).data(Qt::ToolTipRole).isValid());
        EXPECT_FALSE(model->data(model->index(5)).isValid());
        EXPECT_EQ(model->flags(QModelIndex()), Qt::ItemIsDropEnabled);
        EXPECT_TRUE(model->flags(model->index(0)) & Qt::ItemIsDragEnabled);
        EXPECT_EQ(QMetaType::type("VQ::Color"), qMetaTypeId<VQ::Color>());
    }

    TEST_F(PaletteModelTest, RemovingRowsIsOneUndoStep)
    {
        use({ Red, Green, Blue, Grey });
        // Rows 2 to 4 are asked for but the last is 3. The request is refused as a whole, not cut
        // down to the two rows that exist.
        EXPECT_FALSE(model->removeRows(2, 3));
        EXPECT_EQ(stack.count(), 0);

        use({ Red, Green, Blue, Grey, White });
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        ASSERT_TRUE(model->removeRows(2, 3));
        ASSERT_EQ(removed.count(), 1);
        EXPECT_EQ(removed.at(0).at(1).toInt(), 2);
        EXPECT_EQ(removed.at(0).at(2).toInt(), 4);
        EXPECT_EQ(palette.colors().size(), 2);
        stack.undo();
        ASSERT_EQ(palette.colors().size(), 5);
        EXPECT_TRUE(same(colorAt(2), Blue));
        EXPECT_TRUE(same(colorAt(3), Grey));
        EXPECT_TRUE(same(colorAt(4), White));
        EXPECT_FALSE(model->removeColors(0, 0));
        EXPECT_FALSE(model->removeRows(-1, 1));

        // Counts whose end lies past the largest int are refused too, whatever way in they take.
        const int undoSteps = stack.count();
        const int largest = std::numeric_limits<int>::max();
        EXPECT_FALSE(model->removeRows(1, largest));
        EXPECT_FALSE(model->removeColors(1, largest));
        // 4 + (largest - 3) is one more than an int can hold, the smallest sum that overflows, so
        // the range check cannot rely on adding the two.
        EXPECT_FALSE(model->removeColors(4, largest - 3, true));
        EXPECT_EQ(palette.colors().size(), 5);
        // QUndoStack::count() includes undone commands, so the removal undone above still counts
        // and the comparison is with the earlier value, not 0.
        EXPECT_EQ(stack.count(), undoSteps);
    }

    TEST_F(PaletteModelTest, SettingAColourAlreadyPresentIsRefused)
    {
        use({ Red, Green });
        EXPECT_FALSE(model->setColor(0, Green));
        // A row's own colour counts as present too, so setting it again makes no empty undo step.
        EXPECT_FALSE(model->setColor(0, Red));
        EXPECT_EQ(stack.count(), 0);

        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        ASSERT_TRUE(model->setColor(0, Blue));
        EXPECT_TRUE(same(colorAt(0), Blue));
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), (QVector<int>{ Qt::DisplayRole, Qt::DecorationRole, 257 }));
        stack.undo();
        EXPECT_TRUE(same(colorAt(0), Red));
    }

    TEST_F(PaletteModelTest, UndoOfASetColourYieldsToAColourTakenMeanwhile)
    {
        use({ Red, Green });
        ASSERT_TRUE(model->setColor(0, Blue)); // row 0: red -> blue
        ASSERT_TRUE(model->setColor(1, Red, true)); // row 1 takes red outside the stack
        // The one command on the stack would put red back into row 0, but row 1 holds red by now.
        // Carrying it out would leave red in the palette twice, so the undo changes nothing and
        // row 0 stays blue.
        stack.undo();
        EXPECT_TRUE(same(colorAt(0), Blue));
        EXPECT_TRUE(same(colorAt(1), Red));
    }

    TEST_F(PaletteModelTest, CommandsOutlivingTheirModelChangeNothing)
    {
        // A palette view, and its model, can go while the picker's stack still holds the commands it pushed.
        struct Case
        {
            const char* name;
            std::function<bool(PaletteModel&)> change;
        };
        const Case cases[] = {
            { "insert", [](PaletteModel& m) { return m.appendColor(Blue); } },
            { "remove", [](PaletteModel& m) { return m.removeColors(0, 1); } },
            { "set colour", [](PaletteModel& m) { return m.setColor(0, Blue); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            stack.clear();
            use({ Red, Green });
            ASSERT_TRUE(c.change(*model));
            const QVector<VQ::Color> changed = palette.colors();
            // The command stays on the stack after its model is gone. Undo and redo must notice
            // that and do nothing, since working through the model would reach a destroyed object.
            model.reset();
            stack.undo();
            stack.redo();
            ASSERT_EQ(palette.colors().size(), changed.size());
            for (int row = 0; row < changed.size(); ++row)
            {
                EXPECT_TRUE(same(colorAt(row), changed[row])) << "row " << row;
            }
        }
    }

    TEST_F(PaletteModelTest, AppendingNeverTestsForDuplicates)
    {
        use({ Red });
        EXPECT_TRUE(model->appendColor(Red));
        EXPECT_EQ(palette.colors().size(), 2);
        stack.undo();
        EXPECT_EQ(palette.colors().size(), 1);
        EXPECT_TRUE(model->hasNewColors(Palette({ Red, Green })));
        // A red of 1.0005 is not new next to a red of 1, so this test for known colours is looser
        // than the exact same().
        EXPECT_FALSE(model->hasNewColors(Palette({ VQ::Color(1.0005f, 0, 0, 1) })));
        EXPECT_FALSE(model->hasNewColors(Palette()));
    }

    TEST_F(PaletteModelTest, DropsNeverBringAColourAlreadyPresent)
    {
        use({ Red, Green });
        const QModelIndex swatch = model->index(0);
        struct Case
        {
            QVector<VQ::Color> dropped;
            int row;
            int column;
            bool ontoSwatch;
            bool accepted;
        };
        // Between swatches a drop needs a row and column 0 and may bring several colours; onto a
        // swatch it may bring just one. A single known colour, such as green in the fifth case,
        // refuses the whole drop, and so does an empty list.
        const Case cases[] = {
            { { Blue }, 1, 0, false, true },
            { { Blue }, -1, 0, false, false }, // between swatches needs a row
            { { Blue }, 1, 1, false, false },
            { { Blue, White }, 1, 0, false, true },
            { { Blue, Green }, 1, 0, false, false }, // refused as a whole
            { { Blue }, -1, 0, true, true },
            { { Blue, White }, -1, 0, true, false },
            { {}, 1, 0, false, false },
        };
        for (const Case& c : cases)
        {
            const auto mime = mimeOf(c.dropped);
            EXPECT_EQ(model->canDropMimeData(mime.get(), Qt::CopyAction, c.row, c.column, c.ontoSwatch ? swatch : QModelIndex()),
                      c.accepted)
                << c.dropped.size() << " colours at row " << c.row << " column " << c.column;
        }
        QMimeData text;
        text.setText("#ff0000");
        EXPECT_FALSE(model->canDropMimeData(&text, Qt::CopyAction, 0, 0, QModelIndex()));
    }

    TEST_F(PaletteModelTest, DropOntoASwatchReplacesItInOneUndoStep)
    {
        use({ Red, Green });
        const auto one = mimeOf({ Blue });
        // Row -1 with a valid parent index means onto that swatch. Blue replaces green as one
        // command, not a removal and an insertion, so a single undo brings green back.
        ASSERT_TRUE(model->dropMimeData(one.get(), Qt::CopyAction, -1, 0, model->index(1)));
        EXPECT_TRUE(same(colorAt(1), Blue));
        EXPECT_EQ(stack.count(), 1);
        stack.undo();
        EXPECT_TRUE(same(colorAt(1), Green));

        const auto two = mimeOf({ Blue, White });
        // With an invalid parent, row 1 is the insert position: red, green becomes red, blue,
        // white, green.
        ASSERT_TRUE(model->dropMimeData(two.get(), Qt::MoveAction, 1, 0, QModelIndex()));
        ASSERT_EQ(palette.colors().size(), 4);
        EXPECT_TRUE(same(colorAt(1), Blue));
        EXPECT_TRUE(same(colorAt(2), White));
        // An ignored drop reports success but inserts nothing.
        EXPECT_TRUE(model->dropMimeData(two.get(), Qt::IgnoreAction, 0, 0, QModelIndex()));
        EXPECT_EQ(palette.colors().size(), 4);
    }

    TEST_F(PaletteModelTest, DraggedItemsKeepTheOrderOfTheSelection)
    {
        use({ Red, Green, Blue });
        // mimeData() hands over ownership, so the result goes straight into a unique_ptr. The
        // indexes are given as 2, 0, and the colours must come out as blue, red rather than in row
        // order.
        std::unique_ptr<QMimeData> mime(model->mimeData({ model->index(2), model->index(0) }));
        EXPECT_EQ(model->mimeTypes(), QStringList{ "application/x-zeno-color-palette+xml" });
        Palette dragged;
        ASSERT_TRUE(dragged.load(mime.get()));
        ASSERT_EQ(dragged.colors().size(), 2);
        EXPECT_TRUE(same(dragged.colors()[0], Blue));
        EXPECT_TRUE(same(dragged.colors()[1], Red));
    }
} // namespace

namespace
{
    // The model is an ordinary item model: any view or caller may hand it a row that is not
    // there (Qt's views pass -1 for a drop onto the empty area). Such a change is refused
    // and leaves the palette and the stack as they were.
    TEST_F(PaletteModelTest, ChangesAtRowsThePaletteDoesNotHaveAreRefused)
    {
        use({ Red, Green });
        const auto one = mimeOf({ Blue });
        // Has four rows so that index(3) is valid here, while the palette has no row 3; the model
        // must not take a foreign index for one of its own swatches.
        QStringListModel other(QStringList{ "a", "b", "c", "d" });
        struct Case
        {
            const char* what;
            std::function<bool()> change;
        };
        const Case cases[] = {
            { "drop before the first row", [&] { return model->dropMimeData(one.get(), Qt::CopyAction, -1, -1, QModelIndex()); } },
            { "drop past the end", [&] { return model->dropMimeData(one.get(), Qt::CopyAction, 3, -1, QModelIndex()); } },
            { "drop onto an item of another model",
                [&] { return model->dropMimeData(one.get(), Qt::CopyAction, -1, -1, other.index(3)); } },
            { "undoable set past the end", [&] { return model->setColor(2, Blue); } },
            { "direct set past the end", [&] { return model->setColor(2, Blue, true); } },
            { "set before the first row", [&] { return model->setColor(-1, Blue); } },
        };
        for (const Case& c : cases)
        {
            EXPECT_FALSE(c.change()) << c.what;
            EXPECT_EQ(palette.colors().size(), 2) << c.what;
            EXPECT_EQ(stack.count(), 0) << c.what;
        }
        // A direct set changes neither the size nor the stack's count, so a wrong write would show
        // up only in the colours.
        EXPECT_TRUE(same(colorAt(0), Red));
        EXPECT_TRUE(same(colorAt(1), Green));
    }
} // namespace
