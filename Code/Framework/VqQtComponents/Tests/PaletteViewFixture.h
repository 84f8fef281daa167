#pragma once
// A palette view in a window of its own, over a palette of numbered grey-free
// colours, with its controller and undo stack: the world of the palette view tests.

#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteModel.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteView.h>

#include <Editor/EditorTestHost.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace VqTest
{
    //! Colour i of the fixtures: distinct for every i, never close to another.
    inline VQ::Color NumberedColor(int i)
    {
        return VQ::Color(0.05f * static_cast<float>(i % 20), 0.3f + 0.05f * static_cast<float>(i / 20), 0.9f, 1.0f);
    }

    class PaletteViewTest : public EditorTest
    {
    protected:
        //! A view of the count numbered colours whose viewport is 100 pixels wide.
        void makeView(int count, int width = 100)
        {
            QVector<VQ::Color> colors;
            for (int i = 0; i < count; ++i)
            {
                colors.append(NumberedColor(i));
            }
            palette = std::make_unique<VqQtComponents::Palette>(colors);
            window = std::make_unique<QWidget>();
            view = new VqQtComponents::PaletteView(palette.get(), &controller, &stack, window.get());
            view->setFrameShape(QFrame::NoFrame);
            view->resize(width, 80);
            window->resize(width, 80);
            window->show();
            QApplication::setActiveWindow(window.get());
            QApplication::processEvents();
        }

        QModelIndex index(int row) const { return view->model()->index(row, 0); }
        QPoint centreOf(int row) const { return view->itemGeometry(row).center(); }
        int count() const { return palette->colors().size(); }
        VQ::Color colorAt(int row) const { return palette->colors()[row]; }

        static bool same(const VQ::Color& a, const VQ::Color& b)
        {
            return a.GetR() == b.GetR() && a.GetG() == b.GetG() && a.GetB() == b.GetB() && a.GetA() == b.GetA();
        }

        VqQtComponents::Internal::ColorController controller;
        QUndoStack stack;
        std::unique_ptr<VqQtComponents::Palette> palette;
        std::unique_ptr<QWidget> window;
        VqQtComponents::PaletteView* view = nullptr;
    };
} // namespace VqTest
