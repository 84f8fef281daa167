// Each control the framework's style draws itself, rendered into an image 10^4
// times through the style (over Fusion, as the style manager sets it up, with
// each kind's built-in configuration) beside the same control under Fusion
// alone. The two widgets are alike and of the same size; only their style
// differs.

#include "QtWidgetBenchmarks.h"

#include <VqQtComponents/Components/Style.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <cstdio>
#include <functional>
#include <memory>

namespace StyleDrawingBenchmarks
{
    // One table row's label and the factory behind it. TimeStyleDrawing calls the factory twice
    // per control, once for each style, so it must return a fresh widget set up the same way on
    // each call; a difference between the two would be timed as if it came from the style.
    struct Control
    {
        const char* m_name;
        std::function<std::unique_ptr<QWidget>()> m_make;
    };

    // Takes ownership of both raw pointers: the model becomes the view's child and the view leaves
    // in the returned pointer, so deleting the view frees the pair. The table and the tree view
    // share this content.
    std::unique_ptr<QWidget> ItemView(QAbstractItemView* view, QStandardItemModel* model)
    {
        for (int row = 0; row < 4; ++row)
        {
            QList<QStandardItem*> items;
            for (int column = 0; column < 3; ++column)
            {
                items << new QStandardItem(QString("cell %1,%2").arg(row).arg(column));
            }
            model->appendRow(items);
            // The child hangs under column 0 of the second row, which gives the tree view a branch
            // to draw; a table view shows top-level rows only.
            if (row == 1)
            {
                items.front()->appendRow(new QStandardItem("child"));
            }
        }
        // QAbstractItemView::setModel takes no ownership, so without this parent the model would
        // leak.
        model->setParent(view);
        view->setModel(model);
        // Must follow setModel, which is what gives the view its selection model. The Rows flag
        // widens the single index to all three cells of row 1, so selected and plain rows are both
        // drawn.
        view->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->resize(320, 140);
        return std::unique_ptr<QWidget>(view);
    }

    std::vector<Control> Controls()
    {
        return {
            { "push button", [] { return std::make_unique<QPushButton>("Apply"); } },
            { "check box", []
              {
                  auto box = std::make_unique<QCheckBox>("Enabled");
                  box->setChecked(true);
                  return box;
              } },
            { "radio button", []
              {
                  auto button = std::make_unique<QRadioButton>("Option");
                  button->setChecked(true);
                  return button;
              } },
            { "combo box", []
              {
                  auto box = std::make_unique<QComboBox>();
                  box->addItems({ "First entry", "Second", "Third" });
                  return box;
              } },
            { "line edit", []
              {
                  auto edit = std::make_unique<QLineEdit>("Some text");
                  // The button shows only while the edit holds text, hence the non-empty content.
                  edit->setClearButtonEnabled(true);
                  return edit;
              } },
            { "spin box", []
              {
                  auto box = std::make_unique<QSpinBox>();
                  box->setRange(0, 1000);
                  box->setValue(42);
                  return box;
              } },
            { "slider", []
              {
                  auto slider = std::make_unique<QSlider>(Qt::Horizontal);
                  slider->setRange(0, 100);
                  slider->setValue(30);
                  // Only the length is fixed; the thickness comes from the size hint.
                  // TimeStyleDrawing may enlarge this later but does not shrink it.
                  slider->resize(160, slider->sizeHint().height());
                  return slider;
              } },
            { "scroll bar", []
              {
                  auto bar = std::make_unique<QScrollBar>(Qt::Vertical);
                  bar->setRange(0, 100);
                  bar->setValue(20);
                  bar->resize(bar->sizeHint().width(), 200);
                  return bar;
              } },
            { "tool button with menu", []
              {
                  auto button = std::make_unique<QToolButton>();
                  button->setText("Tools");
                  button->setPopupMode(QToolButton::MenuButtonPopup);
                  // QToolButton::setMenu does not take ownership, so the button is made the menu's
                  // parent to have it deleted too.
                  button->setMenu(new QMenu(button.get()));
                  return button;
              } },
            { "tab bar", []
              {
                  auto bar = std::make_unique<QTabBar>();
                  bar->addTab("Scene");
                  bar->addTab("Assets");
                  bar->addTab("Console");
                  return bar;
              } },
            { "progress bar", []
              {
                  auto bar = std::make_unique<QProgressBar>();
                  bar->setValue(40);
                  return bar;
              } },
            { "menu", []
              {
                  auto menu = std::make_unique<QMenu>();
                  menu->addAction("Open");
                  menu->addAction("Save")->setCheckable(true);
                  menu->addSeparator();
                  menu->addAction("Quit");
                  return menu;
              } },
            { "status bar", []
              {
                  auto bar = std::make_unique<QStatusBar>();
                  bar->showMessage("Ready");
                  bar->resize(320, bar->sizeHint().height());
                  return bar;
              } },
            { "table view (4 rows)", [] { return ItemView(new QTableView(), new QStandardItemModel()); } },
            { "tree view (4 rows)", []
              {
                  auto view = ItemView(new QTreeView(), new QStandardItemModel());
                  // Expanding needs the model in place, so it comes after ItemView. The cast holds
                  // because ItemView hands back the very view it was given.
                  static_cast<QTreeView*>(view.get())->expandAll();
                  return view;
              } },
        };
    }

    //! Whether the image holds more than one colour, i.e. something was drawn.
    bool Drawn(const QImage& image)
    {
        // Compares each pixel with the top left one and stops at the first difference. An image
        // still wholly transparent gives false, and so does one filled evenly with a single
        // colour.
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                if (image.pixel(x, y) != image.pixel(0, 0))
                {
                    return true;
                }
            }
        }
        return false;
    }
} // namespace StyleDrawingBenchmarks

namespace VqBenchmark::QtWidgets
{
    // Adds one row per control, timing a whole batch of draws rather than one. A control that
    // leaves either image blank makes the result false, but the remaining controls are still
    // measured.
    bool TimeStyleDrawing(const Scale& scale, std::vector<PairedRow>& rows)
    {
        using namespace StyleDrawingBenchmarks;
        VqQtComponents::Style::initializeResources();
        // The style takes its base; each widget below is given its style, so neither becomes the application's.
        auto ours = std::make_unique<VqQtComponents::Style>(QStyleFactory::create("Fusion"));
        // A second Fusion instance, since the first belongs to the style above. QWidget::setStyle
        // takes no ownership, so both styles are held here, outside the loop, and outlive the
        // widgets.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
        bool drawn = true;
        for (const Control& control : Controls())
        {
            std::unique_ptr<QWidget> styled = control.m_make();
            std::unique_ptr<QWidget> plain = control.m_make();
            styled->setStyle(ours.get());
            plain->setStyle(fusion.get());
            // Polishing lets the style adjust the widget, for instance its font, so it has to
            // happen before the size hints are read.
            styled->ensurePolished();
            plain->ensurePolished();
            // Takes the largest width and the largest height separately: a size of 320x140 with
            // hints of 256x192 and 250x180 gives 320x192. Both widgets then cover the same number
            // of pixels, and 16x16 keeps the images from being empty.
            const QSize size = styled->size().expandedTo(styled->sizeHint()).expandedTo(plain->sizeHint()).expandedTo(QSize(16, 16));
            styled->resize(size);
            plain->resize(size);
            QImage styledImage(size, QImage::Format_ARGB32_Premultiplied);
            QImage plainImage(size, QImage::Format_ARGB32_Premultiplied);
            const int draws = scale.m_draws;
            const auto draw = [draws](QWidget& widget, QImage& image)
            {
                for (int count = 0; count < draws; ++count)
                {
                    // Clearing before each render keeps translucent edges from building up over
                    // earlier draws. The cost falls on both sides alike.
                    image.fill(Qt::transparent);
                    widget.render(&image);
                }
            };
            // Uses three rounds unless the scale sets a number, not Scale::Rounds, which would
            // answer 7 for 10000. Nothing needs preparing between runs, hence the empty step, and
            // ours goes first to match the column headings in main.
            rows.push_back(TimeInTurn(
                control.m_name, draws, scale.m_rounds > 0 ? scale.m_rounds : 3, [] {},
                { [&] { draw(*styled, styledImage); }, [&] { draw(*plain, plainImage); } }));
            // Each image still holds the last render of its final run, so the check costs no timed
            // work.
            if (!Drawn(styledImage) || !Drawn(plainImage))
            {
                std::fprintf(stderr, "the %s drew nothing\n", control.m_name);
                drawn = false;
            }
            // Widgets go before the styles they were given.
            styled.reset();
            plain.reset();
        }
        return drawn;
    }
} // namespace VqBenchmark::QtWidgets
