/*
 * Checks where the overlay layout puts widgets anchored to a corner. The overlay is 400 by 300 and
 * the labels have a fixed size, so the positions follow from the 5-pixel margins.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiDisplayLayout.h>

#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using VqToolsFramework::ViewportUi::Internal::ViewportUiDisplayLayout;

    class ViewportUiDisplayLayoutTest : public VqTest::EditorTest
    {
    };

    TEST_F(ViewportUiDisplayLayoutTest, WidgetsStackFromTheirCornerInTheOrderAdded)
    {
        QWidget overlay;
        overlay.resize(400, 300);
        auto* layout = new ViewportUiDisplayLayout(&overlay);
        EXPECT_EQ(layout->spacing(), 5);
        // Declared after the overlay, the labels are destroyed first and leave it. An overlay
        // destroyed before them would try to delete children that live on the stack.
        QLabel topLeftA("a"), topLeftB("b"), bottomRightA("c"), bottomRightB("d"), bottomLeft("e");
        for (QLabel* label : { &topLeftA, &topLeftB, &bottomRightA, &bottomRightB, &bottomLeft })
        {
            label->setFixedSize(20, 20);
        }
        layout->AddAnchoredWidget(&topLeftA, Qt::AlignTop | Qt::AlignLeft);
        layout->AddAnchoredWidget(&topLeftB, Qt::AlignTop | Qt::AlignLeft);
        layout->AddAnchoredWidget(&bottomRightA, Qt::AlignBottom | Qt::AlignRight);
        layout->AddAnchoredWidget(&bottomRightB, Qt::AlignBottom | Qt::AlignRight);
        layout->AddAnchoredWidget(&bottomLeft, Qt::AlignBottom | Qt::AlignLeft);
        layout->AddAnchoredWidget(nullptr, Qt::AlignTop | Qt::AlignLeft);
        QLabel unanchored("x");
        // A centre alignment names no corner, so the label is not added and gets no parent.
        layout->AddAnchoredWidget(&unanchored, Qt::AlignCenter);
        EXPECT_EQ(unanchored.parentWidget(), nullptr);

        overlay.show();
        QApplication::processEvents();
        EXPECT_EQ(topLeftA.geometry().topLeft(), QPoint(5, 5));
        // The top left corner stacks downwards in one column, while the bottom right corner forms
        // a row whose last widget sits in the corner.
        EXPECT_LT(topLeftA.y(), topLeftB.y());
        EXPECT_EQ(topLeftA.x(), topLeftB.x());
        EXPECT_LT(bottomRightA.x(), bottomRightB.x());
        // QRect gives the last pixel inside, hence the extra 1: (394, 294).
        EXPECT_EQ(bottomRightB.geometry().bottomRight(), QPoint(400 - 5 - 1, 300 - 5 - 1));
        EXPECT_EQ(bottomLeft.x(), 5);
        EXPECT_EQ(bottomLeft.geometry().bottom(), 300 - 5 - 1);
    }
} // namespace
