/*
 * Drives a colour preview with synthetic clicks, menu requests and drags, and checks which of its
 * two colours each one reports. The fixture builds a preview that is red on the left and blue on
 * the right, so a position, a pixel and a reported colour can be compared directly. Tests read
 * results through signal spies, grabbed images or the drag's data. Where a listener deletes the
 * widget during its own signal, the test builds its own parent and cell and watches them through
 * QPointer, because the fixture's unique_ptr would delete the preview a second time.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/AddSwatch.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorPreview.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>

#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using VqQtComponents::ColorPreview;

    // Pure red and pure blue, so one sampled pixel is enough to tell which half was painted there.
    const VQ::Color Selected(1, 0, 0, 1);
    const VQ::Color Current(0, 0, 1, 1);

    class ColorPreviewTest : public VqTest::EditorTest
    {
    protected:
        // The width is the outer one, frame included. With width 204 and frame 2 the contents are
        // 200 wide and run from x = 2 to x = 201.
        void make(int width, int frame)
        {
            preview = std::make_unique<ColorPreview>();
            if (frame > 0)
            {
                preview->setFrameShape(QFrame::Box);
                preview->setFrameShadow(QFrame::Plain);
                preview->setLineWidth(frame);
            }
            preview->resize(width, 20);
            preview->setSelectedColor(Selected);
            preview->setCurrentColor(Current);
            preview->show();
        }
        // The spy lives for one click, so repeated calls each expect exactly one signal. If none
        // arrives, the failure is recorded and a default colour is returned instead of indexing an
        // empty list.
        VQ::Color clickAt(int x)
        {
            QSignalSpy picked(preview.get(), &ColorPreview::colorSelected);
            QTest::mouseClick(preview.get(), Qt::LeftButton, {}, QPoint(x, 10));
            EXPECT_EQ(picked.count(), 1);
            return picked.isEmpty() ? VQ::Color() : picked.at(0).at(0).value<VQ::Color>();
        }
        static bool same(const VQ::Color& a, const VQ::Color& b) { return VqQtComponents::AreCloseWithin(a, b, 0.0f); }

        // Null until make() runs, so a test calls make() before anything else. The preview has no
        // parent, so this pointer is its only owner.
        std::unique_ptr<ColorPreview> preview;
    };

    TEST_F(ColorPreviewTest, ClicksPickTheHalfUnderThePointer)
    {
        make(200, 0);
        // With 200 pixels and no frame the split is at 100: x = 99 is the last pixel of the left
        // half and x = 100 the first of the right.
        EXPECT_TRUE(same(clickAt(99), Selected));
        EXPECT_TRUE(same(clickAt(100), Current));
        EXPECT_EQ(preview->sizeHint(), QSize(200, 20));
    }

    // Picking a colour or adding one may close the picker that holds the cell: the click's release
    // ends without handing itself on through what was deleted.
    TEST_F(ColorPreviewTest, AClickListenerMayDeleteTheCellOrItsParent)
    {
        using Listen = std::function<void(QWidget*, std::function<void()>)>;
        struct Case
        {
            const char* name;
            std::function<QWidget*(QWidget*)> make;
            // Casts the cell back to its concrete type, since QWidget has no such signal. The make
            // and listen of one case must therefore agree on the class.
            Listen listen;
        };
        const Case cases[] = {
            { "preview", [](QWidget* parent) { return new ColorPreview(parent); },
              [](QWidget* cell, std::function<void()> heard)
              { QObject::connect(static_cast<ColorPreview*>(cell), &ColorPreview::colorSelected, heard); } },
            { "add swatch", [](QWidget* parent) { return new VqQtComponents::Internal::AddSwatch(parent); },
              [](QWidget* cell, std::function<void()> heard)
              { QObject::connect(static_cast<VqQtComponents::Internal::AddSwatch*>(cell), &VqQtComponents::Internal::AddSwatch::clicked, heard); } },
        };
        for (const Case& c : cases)
        {
            for (const bool deleteParent : { false, true })
            {
                SCOPED_TRACE(std::string(c.name) + (deleteParent ? ", parent deleted" : ", cell deleted"));
                // QPointer turns null when its object is destroyed, so the checks after the click
                // can see what is gone without touching freed memory.
                QPointer<QWidget> parent = new QWidget;
                QPointer<QWidget> cell = c.make(parent);
                cell->resize(40, 20);
                parent->show();
                int heard = 0;
                // Runs inside mouseClick, while the cell is still emitting, so the locals captured
                // by reference are alive.
                c.listen(cell, [&]
                         {
                             ++heard;
                             delete (deleteParent ? parent.data() : cell.data());
                         });
                QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(10, 10));
                EXPECT_EQ(heard, 1);
                EXPECT_TRUE(cell.isNull());
                // Deleting the parent takes the child with it, so the cell is gone in both passes
                // but the parent in just one.
                EXPECT_EQ(parent.isNull(), deleteParent);
                // Frees the parent that outlived its cell; in the other pass the pointer is null
                // and the delete does nothing.
                delete parent;
            }
        }
    }

    TEST_F(ColorPreviewTest, FramedPreviewPicksTheColourItPaintsUnderThePointer)
    {
        make(204, 2);
        const QImage image = preview->grab().toImage();
        // The contents start at x = 2 and are 200 wide, so the split lies at 2 + 100 = 102.
        // Ignoring the frame width would put it at the wrong pixel.
        EXPECT_EQ(QColor(image.pixel(101, 10)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(image.pixel(102, 10)), QColor(0, 0, 255));
        // Across the contents and on both sides of the split, a click picks the colour of the pixel it lands on.
        for (const int x : { 2, 50, 99, 100, 101, 102, 103, 150, 201 })
        {
            // The expected colour is read from the grabbed image, not calculated, so painting and
            // picking are held to the same split. Image and widget coordinates agree at a device
            // pixel ratio of 1.
            const bool paintedSelected = QColor(image.pixel(x, 10)) == QColor(255, 0, 0);
            EXPECT_TRUE(same(clickAt(x), paintedSelected ? Selected : Current)) << "x = " << x;
        }
        // The hint adds the frame on both sides: 200 + 2 * 2 by 20 + 2 * 2. The widget itself was
        // resized to a height of 20.
        EXPECT_EQ(preview->sizeHint(), QSize(204, 24));
    }

    TEST_F(ColorPreviewTest, ChangesWithinOneStepAreNotShown)
    {
        make(200, 0);
        // One step of an 8-bit channel is 1/255, about 0.0039. A green of 0.003 stays below it and
        // the stored colour does not move; 0.004 is above it and is stored unrounded.
        preview->setCurrentColor(VQ::Color(0, 0.003f, 1, 1));
        EXPECT_EQ(preview->currentColor().GetG(), 0.0f);
        preview->setCurrentColor(VQ::Color(0, 0.004f, 1, 1));
        EXPECT_EQ(preview->currentColor().GetG(), 0.004f);
    }

    TEST_F(ColorPreviewTest, RightClickAsksForAMenuAboutTheColour)
    {
        make(200, 0);
        QSignalSpy menu(preview.get(), &ColorPreview::colorContextMenuRequested);
        // Emitted directly, so this covers the step from the widget's generic request to the one
        // that carries a colour. In a width of 200, x = 150 lies in the current half.
        Q_EMIT preview->customContextMenuRequested(QPoint(150, 5));
        ASSERT_EQ(menu.count(), 1);
        EXPECT_EQ(menu.at(0).at(0).toPoint(), QPoint(150, 5));
        EXPECT_TRUE(same(menu.at(0).at(1).value<VQ::Color>(), Current));
    }

    // The picker builds the menu; choosing from it may close the picker, and with it the preview, before the
    // request has returned.
    TEST_F(ColorPreviewTest, AMenuListenerMayDeleteThePreviewOrItsParent)
    {
        for (const bool deleteParent : { false, true })
        {
            SCOPED_TRACE(deleteParent ? "parent deleted" : "preview deleted");
            QPointer<QWidget> parent = new QWidget;
            QPointer<ColorPreview> cell = new ColorPreview(parent);
            cell->resize(200, 20);
            cell->setCurrentColor(Current);
            parent->show();
            int heard = 0;
            VQ::Color asked;
            QObject::connect(cell.data(), &ColorPreview::colorContextMenuRequested, [&](const QPoint&, const VQ::Color& color) {
                ++heard;
                // The colour arrives by reference, so it is copied before the delete that could
                // end the object it refers to.
                asked = color;
                delete (deleteParent ? static_cast<QWidget*>(parent.data()) : cell.data());
            });
            // The event lives on the stack and is delivered synchronously, so it outlasts the cell
            // that is deleted while handling it.
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(150, 5), cell->mapToGlobal(QPoint(150, 5)));
            QApplication::sendEvent(cell.data(), &event);
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(same(asked, Current));
            EXPECT_TRUE(cell.isNull());
            EXPECT_EQ(parent.isNull(), deleteParent);
            delete parent;
        }
    }

    TEST_F(ColorPreviewTest, DraggingCarriesTheColourUnderThePointerAsAPalette)
    {
        make(200, 0);
        // A short move is a click.
        QTest::mousePress(preview.get(), Qt::LeftButton, {}, QPoint(20, 10));
        // One pixel of movement is below the distance at which Qt's default settings start a drag.
        QTest::mouseMove(preview.get(), QPoint(21, 10));
        EXPECT_EQ(preview->findChild<QDrag*>(), nullptr);
        QSignalSpy picked(preview.get(), &ColorPreview::colorSelected);
        QTest::mouseRelease(preview.get(), Qt::LeftButton, {}, QPoint(21, 10));
        EXPECT_EQ(picked.count(), 1);

        // Pressed on the selected half, dragged with the pointer over the current half.
        QTest::mousePress(preview.get(), Qt::LeftButton, {}, QPoint(20, 10));
        // This QMouseEvent constructor takes its global position from the cursor, so the cursor is
        // moved first to make global and local positions agree.
        QCursor::setPos(preview->mapToGlobal(QPoint(150, 10)));
        // A move has no triggering button; the held left button is given in the buttons argument
        // instead.
        QMouseEvent move(QEvent::MouseMove, QPointF(150, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(preview.get(), &move);
        auto* drag = preview->findChild<QDrag*>();
        ASSERT_NE(drag, nullptr);
        VqQtComponents::Palette carried;
        ASSERT_TRUE(carried.load(drag->mimeData()));
        ASSERT_EQ(carried.colors().size(), 1);
        // The press was at x = 20 on the selected half, yet the drag carries the current colour:
        // the position at the start of the drag decides, not that of the press.
        EXPECT_TRUE(same(carried.colors()[0], Current));
        EXPECT_EQ(QColor(drag->pixmap().toImage().pixel(8, 8)), QColor(0, 0, 255));
    }
} // namespace
