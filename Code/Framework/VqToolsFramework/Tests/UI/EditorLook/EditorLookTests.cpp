// The editor as a person sees it: the window of EditorWindow.h with the style
// manager installed over the library's shipped resources, grabbed and measured.
// Started with "--write-pictures <folder>", the program also writes the README's
// pictures of that window there.

#include "EditorWindow.h"

#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelHandler.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSearchWidget.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerTreeView.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>

#include <VqQtComponents/Components/Docking/DockBarButton.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Widgets/Card.h>
#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/ColorPicker.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorComponentEdit.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>
#include <VqQtComponents/Components/Widgets/MessageBoxes.h>
#include <VqQtComponents/Components/Widgets/VectorInput.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Editor/InstalledStyleManager.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QPainter>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QStyleOptionSpinBox>
#include <QStyleOptionToolButton>
#include <QTabBar>
#include <QHelpEvent>
#include <QIcon>
#include <QPixmap>
#include <QToolTip>
#include <QToolButton>
#include <QTransform>
#include <QTest>

#include <gtest/gtest.h>

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The prefab interface's images, taken away and given back as a host that links the override label and
// nothing else of the prefab tools would have them; Q_INIT_RESOURCE must stand outside any namespace.
static void ForgetPrefabImages()
{
    // Takes the compiled-in resource out of Qt's resource system, so paths into it no longer
    // resolve until RegisterPrefabImagesAgain puts it back. The resource system belongs to the
    // whole process, so a test that calls this must restore the images before it ends, or the
    // tests after it run without them.
    Q_CLEANUP_RESOURCE(PrefabUiImages);
}

static void RegisterPrefabImagesAgain()
{
    Q_INIT_RESOURCE(PrefabUiImages);
}

namespace
{
    using VqTest::EditorWindow;

    //! WCAG's relative luminance of an sRGB colour.
    double Luminance(const QColor& colour)
    {
        // Undoes the sRGB gamma of one channel from 0 to 255: linear near black, a power curve
        // above. A value of 10 gives 0.0392 and takes the linear branch, 11 gives 0.0431 and takes
        // the curve; 255 comes out as 1 and 128 as about 0.216, far less than half.
        const auto channel = [](int value) {
            const double v = value / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // The three weights add up to 1, so white has luminance 1 and black 0, which is what
        // bounds the result of Contrast. Alpha plays no part; callers have to leave transparent
        // pixels out themselves.
        return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
    }

    // Dividing the lighter by the darker makes the order of the arguments irrelevant and the
    // result at least 1. Equal colours give 1, and black with white gives (1 + 0.05) / (0 + 0.05)
    // = 21, the largest value possible. The thresholds 1.5, 3.0 and 4.5 used in the tests are all
    // on this scale.
    double Contrast(const QColor& a, const QColor& b)
    {
        const double la = Luminance(a);
        const double lb = Luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    //! A text as drawn: its background is the rectangle's most frequent colour, its colour the
    //! pixel that stands out most from it; ink counts the pixels that differ from the background.
    struct DrawnText
    {
        // Both colours start as invalid QColors, whose channels read as 0, so an untouched
        // DrawnText has a Ratio of 1 and an ink of 0. A rectangle in which nothing could be
        // measured therefore fails the tests' thresholds instead of passing by accident.
        QColor text;
        QColor background;
        int ink = 0;
        double Ratio() const { return Contrast(text, background); }
    };

    //! The logical rectangle in the picture's own pixels: a grab at a device pixel ratio of 2 holds
    //! four pixels for each logical one.
    QRect InPixels(const QImage& picture, const QRect& rect)
    {
        // Rounds outwards so that pixels covered in part are kept. QRect's right and bottom are
        // inclusive, hence the + 1 before scaling and the - 1 after it. At a ratio of 1.5 a
        // rectangle over the columns 3 to 5 becomes floor(4.5) = 4 to ceil(9) - 1 = 8; at 2 the
        // columns 0 to 9 become 0 to 19.
        const qreal ratio = picture.devicePixelRatio();
        const QPoint topLeft(qFloor(rect.left() * ratio), qFloor(rect.top() * ratio));
        const QPoint bottomRight(qCeil((rect.right() + 1) * ratio) - 1, qCeil((rect.bottom() + 1) * ratio) - 1);
        return QRect(topLeft, bottomRight);
    }

    // Takes the rectangle in logical coordinates and scales it here, so a rectangle that already
    // went through InPixels must not be passed in. The method builds a histogram of the exact
    // colours, picks the background from it, and then compares every other colour with that
    // background.
    DrawnText Measure(const QImage& picture, const QRect& rect)
    {
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        std::map<QRgb, int> counts;
        // Cutting the rectangle to the image keeps pixel() in range when a widget reaches past the
        // grab. A rectangle wholly outside leaves an empty intersection, and the loops then do
        // nothing.
        const QRect inside = InPixels(picture, rect).intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
        {
            for (int x = inside.left(); x <= inside.right(); ++x)
            {
                const QRgb pixel = image.pixel(x, y);
                // Pixels that are not fully opaque are left out: the clear corners of a rounded
                // button or menu would otherwise count as ink, or even win as the background, with
                // a colour nobody sees.
                if (qAlpha(pixel) == 255)
                {
                    ++counts[pixel];
                }
            }
        }
        DrawnText drawn;
        // Without this return, counts.begin() below would be dereferenced on an empty map. The
        // caller gets an ink of 0 and a Ratio of 1.
        if (counts.empty())
        {
            return drawn;
        }
        QRgb background = counts.begin()->first;
        for (const auto& [pixel, count] : counts)
        {
            // background is a key of the map from the start, so counts[background] finds an entry
            // and inserts nothing while the map is being walked. On a tie the colour met first
            // stays, that is the smaller QRgb value, which keeps the result the same from run to
            // run.
            background = count > counts[background] ? pixel : background;
        }
        drawn.background = QColor(background);
        drawn.text = drawn.background;
        for (const auto& [pixel, count] : counts)
        {
            if (pixel != background)
            {
                // Anti-aliased edge pixels count as ink too, so ink is somewhat larger than the
                // solid strokes. The text colour starts equal to the background, with a Ratio of
                // 1, and is replaced whenever a pixel stands out more than the best so far; it
                // ends as the core of a stroke, not its blurred edge.
                drawn.ink += count;
                drawn.text = Contrast(QColor(pixel), drawn.background) > drawn.Ratio() ? QColor(pixel) : drawn.text;
            }
        }
        return drawn;
    }

    // Moves a rectangle from a widget's coordinates into those of an ancestor, whose grab has its
    // origin at the ancestor's top left corner. That makes the result fit for Measure and the Ink
    // functions with a grab of that ancestor. The second argument must really be a parent of the
    // widget, directly or further up, as mapTo requires.
    QRect In(const QWidget* widget, const QWidget* ancestor, const QRect& rect)
    {
        return QRect(widget->mapTo(ancestor, rect.topLeft()), rect.size());
    }

    //! Every row of the tree, depth first, that lies whole in its view.
    std::vector<QModelIndex> Rows(const QTreeView& tree, const QModelIndex& parent = QModelIndex())
    {
        // The walk descends into the children even where the parent itself lies outside the view,
        // because a parent scrolled off the top can still have visible children. A row under a
        // collapsed parent has an empty visualRect, which contains() refuses, so it is left out.
        // The indexes are those of column 0; callers reach other columns through sibling().
        std::vector<QModelIndex> rows;
        const QAbstractItemModel& model = *tree.model();
        for (int row = 0; row < model.rowCount(parent); ++row)
        {
            const QModelIndex index = model.index(row, 0, parent);
            if (tree.viewport()->rect().contains(tree.visualRect(index)))
            {
                rows.push_back(index);
            }
            for (const QModelIndex& child : Rows(tree, index))
            {
                rows.push_back(child);
            }
        }
        return rows;
    }

    //! Where a tree's row shows its name: its cell less the branch, the icon and the gap beside it.
    QRect NameRect(const QTreeView& tree, const QModelIndex& row)
    {
        // setLeft moves the left edge and keeps the right one, so the rectangle gets narrower.
        // With icons 16 px wide the name starts 28 px into the cell. Leaving the icon out matters
        // because Measure takes the pixel of highest contrast, and a bright icon would hide a name
        // that is too faint.
        QRect cell = tree.visualRect(row);
        cell.setLeft(cell.left() + tree.iconSize().width() + 12);
        return cell;
    }

    // The log table's columns.
    constexpr int TimeColumn = 0;
    constexpr int MessageColumn = 2;

    // GoogleTest builds a new fixture for every test, so each test has its own window and may
    // change tabs, widths, values or menus without restoring them. The order of the members
    // counts: the style manager reads the folder's path when it is built, and the window needs
    // both to be alive for as long as it exists.
    class EditorLookTest : public VqTest::EditorTest
    {
    protected:
        EditorLookTest()
            // A root with no widget folder: the configuration files and sheet come from the resources
            // the library ships, as on a machine without the engine's sources.
            : m_styles(m_root.Path().string())
        {
            // The window is made in the constructor's body, when all members have been built, so
            // its widgets are created with the style manager already in place. It is not shown
            // here; tests that need it call Show() themselves.
            m_window = std::make_unique<EditorWindow>();
        }
        // Destroys the window before any member starts to go, so its widgets do not outlive the
        // style manager or the folder.
        ~EditorLookTest() override { m_window.reset(); }

        // Dereferences the result of findChild directly, so it presumes that the outliner holds
        // such a tree; the search field below is reached in the same way.
        VqToolsFramework::EntityOutlinerTreeView& OutlinerTree() { return *m_window->Outliner().findChild<VqToolsFramework::EntityOutlinerTreeView*>(); }
        VqToolsFramework::EntityOutlinerSearchWidget& OutlinerSearch()
        {
            return *m_window->Outliner().findChild<VqToolsFramework::EntityOutlinerSearchWidget*>();
        }

        // Built first and destroyed last, so it is there while the styles load and the window is
        // made. AnEnumClassComboBoxListsItsValues reads the warnings it gathered.
        VqTest::RecordingTrace m_trace;
        // Must stay declared before m_styles, whose initialiser takes this folder's path: members
        // are built in the order of their declaration, not in that of the initialiser list.
        VqTest::TempFolder m_root;
        VqTest::InstalledStyleManager m_styles;
        std::unique_ptr<EditorWindow> m_window;
    };

    // Works in two passes: first it collects samples, a picture with a rectangle in it, while
    // putting the window through the states it needs, then it measures them all in one loop. Since
    // that loop uses EXPECT, one run lists every unreadable text instead of stopping at the first.
    TEST_F(EditorLookTest, EveryTextAPersonReadsStandsOutFromItsBackground)
    {
        ASSERT_TRUE(m_window->Show());
        QWidget& window = m_window->Window();
        // Each sample carries its own picture because a menu or a toast is grabbed by itself, and
        // its rectangle is in the coordinates of the widget that was grabbed. QImage shares its
        // data, so holding the same window picture in many samples does not copy the pixels.
        struct Sample
        {
            std::string name;
            QImage picture;
            QRect rect;
        };
        std::vector<Sample> samples;
        // One grab serves all samples taken from the window in its first state. It has to come
        // before the tab is switched further down, since the rectangles are computed from the live
        // layout and must match what the picture shows.
        const QImage shown = window.grab().toImage();

        auto* titleBar = qobject_cast<VqQtComponents::TitleBar*>(m_window->ConsoleDock().titleBarWidget());
        ASSERT_NE(titleBar, nullptr);
        samples.push_back({ "dock title", shown, In(titleBar->titleLabel(), &window, titleBar->titleLabel()->rect()) });

        QTabBar* tabs = m_window->Centre().tabBar();
        samples.push_back({ "active tab", shown, In(tabs, &window, tabs->tabRect(tabs->currentIndex())) });
        // 1 minus the current index names the other tab only while there are exactly two: 0 gives
        // 1 and 1 gives 0. With a third tab current the result would be -1, which has no
        // rectangle.
        samples.push_back({ "inactive tab", shown, In(tabs, &window, tabs->tabRect(1 - tabs->currentIndex())) });

        // The dock tab group: the chosen tab and the one behind it.
        QTabBar* dockTabs = m_window->RightTabs().tabBar();
        ASSERT_EQ(dockTabs->count(), 2);
        for (int tab = 0; tab < dockTabs->count(); ++tab)
        {
            const std::string state = tab == dockTabs->currentIndex() ? "chosen" : "inactive";
            // The inset keeps the tab's edges and any line along its rim out of the measurement,
            // as a contrasting border would pass for the text.
            samples.push_back({ state + " dock tab " + dockTabs->tabText(tab).toStdString(), shown, In(dockTabs, &window, dockTabs->tabRect(tab).adjusted(6, 4, -6, -4)) });
        }

        // The outliner's names and its empty search field's hint, and the asset browser's.
        auto& outlinerTree = OutlinerTree();
        for (const QModelIndex& row : Rows(outlinerTree))
        {
            samples.push_back({ "outliner row " + row.data().toString().toStdString(), shown,
                                In(outlinerTree.viewport(), &window, NameRect(outlinerTree, row)) });
        }
        QLineEdit* outlinerSearch = OutlinerSearch().filterLineEdit();
        // The hint is drawn only while the field is empty. Were there text in it, the sample would
        // measure that text and say nothing about the hint, which is usually the fainter of the
        // two.
        ASSERT_TRUE(outlinerSearch->text().isEmpty() && !outlinerSearch->placeholderText().isEmpty());
        // Two pixels on every side leave the field's frame out. Measure reports the pixel of
        // greatest contrast, so a bright frame would let a hint pass that nobody can read.
        samples.push_back({ "outliner search hint", shown, In(outlinerSearch, &window, outlinerSearch->rect().adjusted(2, 2, -2, -2)) });
        auto& assetTree = m_window->AssetTree();
        for (const QModelIndex& row : Rows(assetTree))
        {
            samples.push_back({ "asset row " + row.data().toString().toStdString(), shown, In(assetTree.viewport(), &window, NameRect(assetTree, row)) });
        }
        QLineEdit* assetSearch = m_window->AssetSearch().filterLineEdit();
        ASSERT_TRUE(assetSearch->text().isEmpty() && !assetSearch->placeholderText().isEmpty());
        samples.push_back({ "asset search hint", shown, In(assetSearch, &window, assetSearch->rect().adjusted(2, 2, -2, -2)) });
        QLineEdit& filter = m_window->FilterEdit();
        samples.push_back({ "line edit hint", shown, In(&filter, &window, filter.rect().adjusted(2, 2, -2, -2)) });
        samples.push_back({ "primary button", shown, In(&m_window->PrimaryButton(), &window, m_window->PrimaryButton().rect().adjusted(3, 3, -3, -3)) });

        auto& console = m_window->ConsoleTab();
        // The names follow the order of the console's first four lines and serve the failure
        // messages alone. If a line were missing, its index would be invalid and its rectangle
        // empty, and the sample would fail for lack of ink.
        const char* const levels[] = { "debug", "message", "warning", "error" };
        for (int row = 0; row < 4; ++row)
        {
            const QRect cell = console.visualRect(console.model()->index(row, MessageColumn));
            samples.push_back({ std::string("console ") + levels[row] + " line", shown, In(console.viewport(), &window, cell) });
        }

        for (const VqToolsFramework::PropertyRowWidget* row : m_window->Inspector().GetWidgetsInDisplayOrder())
        {
            const QLabel* label = row->GetNameLabel();
            samples.push_back({ "inspector label " + row->label().toStdString(), shown, In(label, &window, label->contentsRect()) });
        }

        QStatusBar* status = m_window->Window().statusBar();
        // The wider margin of 24 at the right leaves out the corner where a QStatusBar keeps its
        // size grip, whose pattern would otherwise count as text.
        samples.push_back({ "status bar", shown, In(status, &window, status->rect().adjusted(4, 2, -24, -2)) });

        auto* link = m_window->Crumbs().findChild<QLabel*>();
        ASSERT_NE(link, nullptr);
        samples.push_back({ "breadcrumb link", shown, In(link, &window, link->contentsRect()) });
        samples.push_back({ "button", shown, In(&m_window->Button(), &window, m_window->Button().rect().adjusted(3, 3, -3, -3)) });

        QMenu& menu = m_window->Menu();
        // A popup menu is a window of its own and does not appear in the window's grab, so it is
        // opened, waited for and grabbed by itself. actionGeometry is in the menu's coordinates
        // and fits that grab without In(). The picture must be taken before close().
        menu.popup(window.mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        samples.push_back({ "menu item", menu.grab().toImage(), menu.actionGeometry(menu.actions().front()) });
        menu.close();

        auto& toast = m_window->ShowToast();
        samples.push_back({ "toast", toast.grab().toImage(), In(toast.titleLabel(), &toast, toast.titleLabel()->rect()) });

        // The document property editor, behind the inspector's tab until it is chosen.
        m_window->RightTabs().setCurrentIndex(1);
        // Switching the tab takes effect through events, and qWaitFor runs the event loop until
        // the page is visible or the time is up. A second grab is then needed, because the first
        // still shows the inspector in this place.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->Properties().isVisible(); }));
        const QImage properties = window.grab().toImage();
        int propertyTexts = 0;
        for (const QLabel* label : m_window->Properties().findChildren<QLabel*>())
        {
            // Hidden labels have no pixels in the grab and empty ones have no text; either would
            // fail the ink check below without anything being wrong.
            if (label->isVisible() && !label->text().isEmpty())
            {
                ++propertyTexts;
                samples.push_back({ "document property " + label->text().toStdString(), properties, In(label, &window, label->contentsRect()) });
            }
        }
        // Keeps the loop from passing without having looked at anything: if the labels were not
        // found, no sample would be added and no contrast would be checked.
        EXPECT_GE(propertyTexts, 4) << "the labels of LOD Distances, Cast Shadows and Material, and the container's size";

        for (const Sample& sample : samples)
        {
            const DrawnText drawn = Measure(sample.picture, sample.rect);
            // The ink is checked apart from the contrast, since a rectangle holding a few stray
            // pixels could have a fine ratio and no text. 4.5 : 1 is the contrast WCAG asks for
            // normal text at level AA.
            EXPECT_GT(drawn.ink, 8) << sample.name << ": no text drawn";
            EXPECT_GE(drawn.Ratio(), 4.5) << sample.name << ": " << drawn.text.name().toStdString() << " on "
                                          << drawn.background.name().toStdString();
        }
    }

    //! The text drawn on a gradient: its colour is the pixel that stands out most from the whole
    //! picture's background, and its contrast the lowest against any line's own background, so the
    //! gradient's lightest line counts.
    double LowestContrastOnLines(const QImage& picture, const QRect& rect)
    {
        // The text colour is taken once from the whole rectangle, because a single line may cross
        // only the thin or blurred parts of letters. The background is then found anew for each
        // line. If the lines' contrasts were 6, 5 and 4.4, the result would be 4.4, although the
        // most frequent colour overall may give 5.
        const DrawnText whole = Measure(picture, rect);
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        const QRect pixels = InPixels(picture, rect).intersected(image.rect());
        double lowest = whole.Ratio();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        {
            std::map<QRgb, int> counts;
            for (int x = pixels.left(); x <= pixels.right(); ++x)
            {
                // Counts pixels whatever their alpha, unlike Measure, so the rectangle has to lie
                // within the opaque face of the widget. The callers move it 3 px inwards for this.
                ++counts[image.pixel(x, y)];
            }
            QRgb background = counts.begin()->first;
            for (const auto& [pixel, count] : counts)
            {
                background = count > counts[background] ? pixel : background;
            }
            // Presumes that the background outnumbers the text on every line. A line on which the
            // text colour were the most frequent would give a contrast of 1 and pull the result
            // down to it, so the rectangle should be clearly wider than the strokes in it.
            lowest = std::min(lowest, Contrast(whole.text, QColor(background)));
        }
        return lowest;
    }

    // Uses the same scheme as the test for texts, with one picture for all samples, but the lower
    // threshold for symbols and a minimum of ink that grows with the control.
    TEST_F(EditorLookTest, EveryControlAndItsStateStandsOutFromItsBackground)
    {
        // Controls need 3 : 1 against what is around them; a toggle that is off is still a control.
        ASSERT_TRUE(m_window->Show());
        QWidget& window = m_window->Window();
        const QImage shown = window.grab().toImage();
        struct Sample
        {
            std::string name;
            QRect rect;
        };
        std::vector<Sample> samples;
        auto& tree = OutlinerTree();
        for (const QModelIndex& row : Rows(tree))
        {
            // The toggles are cells of the same row in other columns, so they are reached by
            // sibling() from the column 0 index that Rows returns. Both states are held to the
            // same threshold; the state read from the model goes into the sample's name, so a
            // failure tells which picture of the toggle is too faint.
            for (const int column : { int(VqToolsFramework::EntityOutlinerListModel::ColumnVisibilityToggle),
                                      int(VqToolsFramework::EntityOutlinerListModel::ColumnLockToggle) })
            {
                const QModelIndex cell = row.sibling(row.row(), column);
                const bool on = cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                const std::string what = column == VqToolsFramework::EntityOutlinerListModel::ColumnVisibilityToggle ? (on ? "shown" : "hidden")
                                                                                                                     : (on ? "locked" : "unlocked");
                samples.push_back({ "outliner " + what + " toggle of " + row.data().toString().toStdString(),
                                    In(tree.viewport(), &window, tree.visualRect(cell)) });
            }
        }
        auto* options = m_window->Outliner().findChild<QToolButton*>(QStringLiteral("m_display_options"));
        ASSERT_NE(options, nullptr);
        samples.push_back({ "outliner display options", In(options, &window, options->rect()) });
        auto* types = m_window->AssetSearch().findChild<QToolButton*>(QStringLiteral("assetTypeSelector"));
        ASSERT_NE(types, nullptr);
        // A hidden button would leave its rectangle filled with whatever lies behind it, and the
        // failure would then speak of contrast instead of the missing button.
        ASSERT_TRUE(types->isVisible());
        samples.push_back({ "asset type selector", In(types, &window, types->rect()) });

        const qreal ratio = shown.devicePixelRatio();
        for (const Sample& sample : samples)
        {
            const DrawnText drawn = Measure(shown, sample.rect);
            // A symbol, not a speck: a tenth of the control's area, at least 12 logical pixels.
            const int least = std::max(12, sample.rect.width() * sample.rect.height() / 10);
            // Measure counts the picture's own pixels, so the logical minimum is multiplied by the
            // ratio twice, once per axis. A cell of 20 by 20 needs max(12, 40) = 40 pixels at a
            // ratio of 1 and 160 at 2; one of 10 by 10 would come to 10 and is raised to 12.
            EXPECT_GE(drawn.ink, int(least * ratio * ratio)) << sample.name << ": nothing drawn";
            EXPECT_GE(drawn.Ratio(), 3.0) << sample.name << ": " << drawn.text.name().toStdString() << " on "
                                          << drawn.background.name().toStdString();
        }
    }

    // Measures the button at rest, under the pointer, pressed and with the focus. The states come
    // one after another on the same button, and each is left before the next is entered so that
    // they do not mix.
    TEST_F(EditorLookTest, ThePrimaryButtonsTextIsReadableInEveryState)
    {
        ASSERT_TRUE(m_window->Show());
        QPushButton& button = m_window->PrimaryButton();
        // The button must be the default one, because the option built by hand below claims the
        // DefaultButton feature. Otherwise the hovered picture would show another look than the
        // grabs do.
        ASSERT_TRUE(button.isDefault());
        const QRect inside = button.rect().adjusted(3, 3, -3, -3);
        // Grabs the button anew at each call, so it measures whatever state the button is in at
        // that moment. The name of the state goes into the message, along with the text colour
        // that was found.
        const auto measure = [&button, &inside](const char* state) {
            const QImage picture = button.grab().toImage();
            const double lowest = LowestContrastOnLines(picture, inside);
            EXPECT_GE(lowest, 4.5) << "primary button, " << state << ": " << Measure(picture, inside).text.name().toStdString();
        };
        measure("normal");
        // The pointer over the button, drawn by the style as the button draws itself: the offscreen
        // platform does not move a pointer onto a widget at every scale.
        const auto hovered = [&button]() {
            QStyleOptionButton option;
            // initFrom fills in what all style options share, such as rectangle, palette and
            // state. The text and the button's features belong to QStyleOptionButton and have to
            // be set by hand, or the style would draw an empty, ordinary button. State_Raised is
            // the state of a button that is not pressed.
            option.initFrom(&button);
            option.text = button.text();
            option.features = QStyleOptionButton::DefaultButton | QStyleOptionButton::AutoDefaultButton;
            option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
            const qreal ratio = button.devicePixelRatioF();
            // The image is made in device pixels and told its ratio, so the painter works in
            // logical coordinates and InPixels later scales the rectangle correctly. A button of
            // 80 by 24 gives an image of 160 by 48 at a ratio of 2.
            QImage image((QSizeF(button.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            // A new QImage holds undefined memory, so it is cleared before the style draws on it.
            // The parts outside the rounded shape stay transparent.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            button.style()->drawControl(QStyle::CE_PushButton, &option, &painter, &button);
            return image;
        };
        {
            const QImage picture = hovered();
            EXPECT_GE(LowestContrastOnLines(picture, inside), 4.5) << "primary button, under the mouse: " << Measure(picture, inside).text.name().toStdString();
        }
        // Press and release are sent apart so that the button is still down while it is measured.
        // The release must follow before the focus is tested, or that picture would show the
        // pressed face again.
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
        ASSERT_TRUE(button.isDown());
        measure("pressed");
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
        // The Tab reason presents the focus as having come from the keyboard, which a style may
        // draw differently from a focus gained by clicking. The focus depends on the window being
        // active, hence the wait.
        button.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&button] { return button.hasFocus(); }));
        measure("with the keyboard focus");
    }

    TEST_F(EditorLookTest, TheAssetBrowserDrawsEachNameInTheMiddleOfItsRow)
    {
        ASSERT_TRUE(m_window->Show());
        auto& tree = m_window->AssetTree();
        // Grabs the viewport, not the tree: visualRect is in the viewport's coordinates, so the
        // rows' rectangles fit this picture without In(), and a header or frame cannot shift them.
        const QImage picture = tree.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const qreal ratio = picture.devicePixelRatio();
        const std::vector<QModelIndex> rows = Rows(tree);
        // Rows leaves out what is not wholly in view, so an empty or collapsed tree would let the
        // loop below pass without a single check.
        ASSERT_GE(rows.size(), 4u);
        for (const QModelIndex& row : rows)
        {
            // Two coordinate systems meet here: name is in the picture's pixels for the loops
            // below, while Measure takes the logical rectangle and scales it itself. Handing name
            // to Measure would scale it twice at a ratio of 2.
            const QRect name = InPixels(picture, NameRect(tree, row));
            const DrawnText drawn = Measure(picture, NameRect(tree, row));
            // The lines of the row that hold ink of the name.
            int top = -1;
            int bottom = -1;
            for (int y = name.top(); y <= name.bottom(); ++y)
            {
                for (int x = name.left(); x <= name.right(); ++x)
                {
                    // 1.5 : 1 is low enough to catch the thin strokes of a letter and high enough
                    // to leave out the faint fringe of anti-aliasing, which would make the ink
                    // seem taller than it looks.
                    if (Contrast(QColor(picture.pixel(x, y)), drawn.background) > 1.5)
                    {
                        // top is set at the first line with ink and then kept, while bottom moves
                        // on with every such line. One pixel settles a line, so the rest of it is
                        // skipped.
                        top = top < 0 ? y : top;
                        bottom = y;
                        break;
                    }
                }
            }
            const std::string text = row.data().toString().toStdString();
            ASSERT_GE(top, 0) << text << ": no name drawn";
            // The descenders end inside the row, and the ink's middle is the row's middle.
            EXPECT_LT(bottom, name.bottom()) << text << " is cut at the row's bottom";
            // Both comparisons are strict: ink on the very first or last line of the row is taken
            // as a sign that the letter goes on beyond it.
            EXPECT_GT(top, name.top()) << text << " is cut at the row's top";
            const double offset = ((top + bottom) / 2.0 - (name.top() + name.bottom()) / 2.0) / ratio;
            EXPECT_LE(std::abs(offset), 2.0) << text << " sits " << offset << " px from its row's middle";
        }
    }

    //! The first and last lines of the picture's rectangle (in its own pixels) that hold a pixel standing
    //! out from the rectangle's background by more than 1.5 : 1; both -1 when none does.
    std::pair<int, int> InkLines(const QImage& picture, const QRect& rect)
    {
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        // Measure gets the logical rectangle and the untouched picture, since it converts and
        // scales on its own. If nothing stands out, the pair keeps its -1 values, and callers have
        // to test first for that before they calculate with it.
        const QColor background = Measure(picture, rect).background;
        const QRect pixels = InPixels(picture, rect).intersected(image.rect());
        std::pair<int, int> lines(-1, -1);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        {
            for (int x = pixels.left(); x <= pixels.right(); ++x)
            {
                if (Contrast(QColor(image.pixel(x, y)), background) > 1.5)
                {
                    // The line numbers count from the top of the whole picture, not of the
                    // rectangle. That lets callers compare the results of two rectangles as long
                    // as both come from the same grab.
                    lines.first = lines.first < 0 ? y : lines.first;
                    lines.second = y;
                    break;
                }
            }
        }
        return lines;
    }

    //! The first and last columns likewise.
    std::pair<int, int> InkColumns(const QImage& picture, const QRect& rect)
    {
        // Turning the picture lets InkLines do the work for columns too, so that both directions
        // share one threshold and one idea of the background.
        const QTransform turn = QTransform().rotate(90);
        const QImage turned = picture.convertToFormat(QImage::Format_ARGB32).transformed(turn);
        QImage sideways = turned;
        // The turned picture must carry the original's ratio, because InkLines scales turnedRect
        // by it. With a ratio of 1 on a grab made at 2, it would look at a quarter of the intended
        // area.
        sideways.setDevicePixelRatio(picture.devicePixelRatio());
        // Rotated a quarter turn clockwise, a column x becomes the line x, counted from the top.
        const QRect turnedRect(picture.height() / picture.devicePixelRatio() - rect.bottom() - 1, rect.left(), rect.height(), rect.width());
        return InkLines(sideways, turnedRect);
    }

    //! The columns, in the picture's own pixels, that a text's ink spans when drawn whole in the font at the ratio.
    int WholeTextInkWidth(const QString& text, const QFont& font, qreal ratio)
    {
        // The margins give the glyphs room to reach past their advance width without being cut at
        // the image's edge, which would make the reference too narrow. Being blank, they do not
        // add to the measured ink.
        const QSize size(QFontMetrics(font).horizontalAdvance(text) + 20, QFontMetrics(font).height() + 10);
        QImage picture(size * ratio, QImage::Format_ARGB32);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
        // The painter has to let go of the picture before its pixels are read.
        painter.end();
        const auto ink = InkColumns(picture, QRect(QPoint(0, 0), size));
        // Both ends are inclusive, so ink in the columns 12 to 47 is 36 wide. A text without ink,
        // such as an empty one, gives 0 instead of the 1 that the pair -1, -1 would yield.
        return ink.first < 0 ? 0 : ink.second - ink.first + 1;
    }

    // Compares the ink of each axis letter with the ink of the number beside it, not the widgets'
    // rectangles: two widgets can be aligned while the fonts or margins inside them push the texts
    // apart.
    TEST_F(EditorLookTest, AVectorsAxisLabelsSitOnTheLineOfTheirValues)
    {
        ASSERT_TRUE(m_window->Show());
        QWidget& window = m_window->Window();
        const QImage shown = window.grab().toImage();
        const qreal ratio = shown.devicePixelRatio();
        int elements = 0;
        for (const VqQtComponents::VectorElement* element : m_window->Inspector().findChildren<VqQtComponents::VectorElement*>())
        {
            if (!element->isVisible())
            {
                continue;
            }
            ++elements;
            const QLabel* label = element->labelWidget();
            const QLineEdit* value = element->getSpinBox()->findChild<QLineEdit*>();
            ASSERT_NE(value, nullptr);
            // Both ranges come from the same grab, so their line numbers can be subtracted
            // directly.
            const auto labelInk = InkLines(shown, In(label, &window, label->rect()));
            const auto valueInk = InkLines(shown, In(value, &window, value->rect()));
            ASSERT_GE(labelInk.first, 0) << element->label().toStdString() << ": no label drawn";
            ASSERT_GE(valueInk.first, 0) << element->label().toStdString() << ": no value drawn";
            const double offset = ((labelInk.first + labelInk.second) - (valueInk.first + valueInk.second)) / 2.0 / ratio;
            EXPECT_LE(std::abs(offset), 1.0) << element->label().toStdString() << " sits " << -offset << " px above its value "
                                             << value->text().toStdString();
        }
        // Hidden elements are skipped above, so this count makes sure that the loop really saw
        // every axis.
        EXPECT_EQ(elements, 9) << "position, direction and scale, three axes each";
    }

    //! How many pixels of each of the rectangle's lines (in the picture's own pixels) stand out from its
    //! background by more than 1.5 : 1, for the lines that hold any.
    std::vector<int> InkPerLine(const QImage& picture, const QRect& rect, const QColor& background)
    {
        // The background is handed in and not measured from the rectangle, so that a small area
        // filled mostly by an arrow cannot mistake the arrow for its ground. Lines without ink are
        // left out, so the first and last entries are the tip and the foot of a shape: a triangle
        // pointing up gives something like 1, 3, 5.
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        const QRect pixels = InPixels(picture, rect).intersected(image.rect());
        std::vector<int> lines;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        {
            int ink = 0;
            for (int x = pixels.left(); x <= pixels.right(); ++x)
            {
                ink += Contrast(QColor(image.pixel(x, y)), background) > 1.5 ? 1 : 0;
            }
            if (ink > 0)
            {
                lines.push_back(ink);
            }
        }
        return lines;
    }

    TEST_F(EditorLookTest, ASpinBoxAtRestShowsItsStepArrows)
    {
        ASSERT_TRUE(m_window->Show());
        int boxes = 0;
        for (QAbstractSpinBox* box : m_window->Inspector().findChildren<QAbstractSpinBox*>())
        {
            if (!box->isVisible())
            {
                continue;
            }
            ++boxes;
            // The test is about the arrows at rest. With the pointer over the box the style could
            // draw them for the hover, and the test would prove nothing about the usual look.
            ASSERT_FALSE(box->underMouse());
            // QAbstractSpinBox keeps its own initStyleOption protected, so the option is filled in
            // from outside. The style needs the frame, the button symbols and the sub-controls to
            // work out where the two buttons lie.
            QStyleOptionSpinBox option;
            option.initFrom(box);
            option.frame = true;
            option.subControls = QStyle::SC_All;
            option.buttonSymbols = box->buttonSymbols();
            const QRect up = box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, box);
            const QRect down = box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, box);
            const QImage picture = box->grab().toImage();
            // The field's colour is taken from the whole box inside its frame, where the field
            // outweighs digits and arrows, and then serves for both halves.
            const QColor background = Measure(picture, box->rect().adjusted(2, 2, -2, -2)).background;
            const std::string name = box->findChild<QLineEdit*>()->text().toStdString();
            // Each half of the buttons' column holds a triangle: narrow at its tip, wide at its foot, and
            // standing out from the field as a control must.
            const QRect buttons = up.united(down).adjusted(0, 2, 0, -2);
            const QRect upper(buttons.left(), buttons.top(), buttons.width(), buttons.height() / 2);
            const QRect lower(buttons.left(), upper.bottom() + 1, buttons.width(), buttons.bottom() - upper.bottom());
            const std::vector<int> upInk = InkPerLine(picture, upper, background);
            const std::vector<int> downInk = InkPerLine(picture, lower, background);
            // front() and back() below need a list that is not empty, and with a single line of
            // ink they would be the same entry and say nothing about the direction. That is why
            // this is an ASSERT.
            ASSERT_GE(upInk.size(), 2u) << name << ": no up arrow";
            ASSERT_GE(downInk.size(), 2u) << name << ": no down arrow";
            // Going down the lines, an arrow that points up gets wider and one that points down
            // gets narrower. A plain bar or square has equal first and last lines and fails both
            // comparisons.
            EXPECT_LT(upInk.front(), upInk.back()) << name << ": the up arrow does not point up";
            EXPECT_GT(downInk.front(), downInk.back()) << name << ": the down arrow does not point down";
            EXPECT_GE(Measure(picture, upper).Ratio(), 3.0) << name << ": the up arrow does not stand out";
            EXPECT_GE(Measure(picture, lower).Ratio(), 3.0) << name << ": the down arrow does not stand out";
        }
        EXPECT_EQ(boxes, 10) << "three each for the position, the direction and the scale, and the mass";
    }

    // Measures the blank columns between the ink of a label and the ink of the widget to its
    // right, at two widths of the dock. What counts is the distance a person sees, whatever
    // margins the widgets have inside.
    TEST_F(EditorLookTest, TheDocumentPropertyEditorKeepsAGapBetweenEachLabelAndItsValue)
    {
        ASSERT_TRUE(m_window->Show());
        m_window->RightTabs().setCurrentIndex(1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->Properties().isVisible(); }));
        QWidget& window = m_window->Window();
        for (const int width : { 300, 240 })
        {
            // The dock tab group's width, the document property editor filling its page.
            window.resize(window.width() + 1, window.height());
            // The predicate does the resizing itself: each time it is polled it corrects the group
            // by what is still missing, lets the layout settle and looks again. With a group 310
            // wide, the dock inside it 304 and 300 wanted, it asks for 310 + 300 - 304 = 306, so
            // the group's own frame is allowed for without being known.
            ASSERT_TRUE(QTest::qWaitFor([this, width, &window]() {
                QDockWidget* group = qobject_cast<QDockWidget*>(m_window->RightTabs().parentWidget());
                const int now = m_window->PropertiesDock().width();
                if (group && now != width)
                {
                    m_window->Window().resizeDocks({ group }, { group->width() + width - now }, Qt::Horizontal);
                }
                QApplication::processEvents();
                return m_window->PropertiesDock().width() == width;
            }));
            QApplication::processEvents();
            const QImage shown = window.grab().toImage();
            const qreal ratio = shown.devicePixelRatio();
            int rows = 0;
            for (const VqToolsFramework::DPERowWidget* row : m_window->Properties().findChildren<VqToolsFramework::DPERowWidget*>())
            {
                // A label and the widget to its right: where the label's ink ends and the value's begins.
                std::vector<const QWidget*> shownChildren;
                // Only direct children are taken, since the parts inside a value widget, such as
                // the boxes of a vector, must not pass for its neighbours.
                for (const QWidget* child : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                {
                    if (child->isVisible() && child->width() > 0)
                    {
                        shownChildren.push_back(child);
                    }
                }
                // findChildren returns the widgets in the order of the object tree, which need not
                // be that on the screen. Sorting by x makes the next entry the widget to the
                // right.
                std::sort(shownChildren.begin(), shownChildren.end(), [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
                const auto label = std::find_if(shownChildren.begin(), shownChildren.end(), [](const QWidget* child) {
                    const auto* text = qobject_cast<const QLabel*>(child);
                    return text && !text->text().isEmpty();
                });
                // The test for the end comes first, as label + 1 may not be formed from the end
                // iterator. A row without a text label, or with nothing to its right, has no gap
                // to measure.
                if (label == shownChildren.end() || label + 1 == shownChildren.end())
                {
                    continue;
                }
                const QWidget* value = *(label + 1);
                // The middle half of their height, clear of the lines that part the rows.
                const auto middle = [](const QWidget* widget) { return widget->rect().adjusted(0, widget->height() / 4, 0, -widget->height() / 4); };
                const auto labelInk = InkColumns(shown, In(*label, &window, middle(*label)));
                const auto valueInk = InkColumns(shown, In(value, &window, middle(value)));
                // An empty label or value has no edge to measure from, and -1 would yield a
                // meaningless gap. The row is not counted, so too many of these are caught by the
                // check on rows after the loop.
                if (labelInk.first < 0 || valueInk.first < 0)
                {
                    continue;
                }
                ++rows;
                // Counts the blank columns between two inclusive ends: a label whose ink ends in
                // column 99 and a value that begins in 108 are 108 - 99 - 1 = 8 apart, just enough
                // at a ratio of 1.
                const double gap = (valueInk.first - labelInk.second - 1) / ratio;
                EXPECT_GE(gap, 8.0) << qobject_cast<const QLabel*>(*label)->text().toStdString() << " at " << width << " px: " << gap
                                    << " px to its value";
            }
            EXPECT_GE(rows, 3) << "LOD Distances, Cast Shadows and Material at " << width << " px";
        }
    }

    // Checks the vector's numbers in two ways, as a box can lie in view while its field is too
    // narrow for the digits: the box must be inside the visible area, and the ink in the field
    // must be as wide as the same text drawn with room to spare.
    TEST_F(EditorLookTest, TheDocumentPropertyEditorShowsEveryNumberOfAVectorWholeAndInItsView)
    {
        ASSERT_TRUE(m_window->Show());
        QWidget& window = m_window->Window();
        QScrollArea* scroll = &m_window->Properties();
        for (const int width : { 300, 240 })
        {
            ASSERT_TRUE(m_window->SetPropertiesWidth(width)) << width << " px";
            const QImage shown = window.grab().toImage();
            // What a person sees of the editor: its view, less what the dock's own frame covers.
            const QRect visible = QRect(scroll->viewport()->mapTo(&window, QPoint(0, 0)), scroll->viewport()->size())
                                      .intersected(QRect(m_window->PropertiesDock().mapTo(&window, QPoint(0, 0)), m_window->PropertiesDock().size()));
            int numbers = 0;
            for (const VqQtComponents::VectorElement* element : m_window->Properties().findChildren<VqQtComponents::VectorElement*>())
            {
                if (!element->isVisible())
                {
                    continue;
                }
                ++numbers;
                QLineEdit* field = element->getSpinBox()->findChild<QLineEdit*>();
                ASSERT_NE(field, nullptr);
                const std::string name = element->label().toStdString() + " " + field->text().toStdString() + " at " + std::to_string(width) + " px";
                const QRect box = In(element->getSpinBox(), &window, element->getSpinBox()->rect());
                EXPECT_TRUE(visible.contains(box)) << name << ": the box ends past the editor's visible edge";
                // Cutting the field to the visible area makes digits beyond its edge shorten the
                // measured ink, just as they are missing for a person.
                const QRect where = In(field, &window, field->rect()).intersected(visible);
                const auto ink = InkColumns(shown, where);
                ASSERT_GE(ink.first, 0) << name << ": no number drawn";
                const int whole = WholeTextInkWidth(field->text(), field->font(), shown.devicePixelRatio());
                // One pixel of tolerance allows for the text starting at another fraction of a
                // pixel than in the reference. If the whole text has 36 columns of ink, 35 will do
                // and 34 counts as cut.
                EXPECT_GE(ink.second - ink.first + 1, whole - 1) << name << ": the number is cut in a field " << field->width() << " px wide";
            }
            EXPECT_EQ(numbers, 3) << "the pivot's three numbers at " << width << " px";
            // Nor does any other widget of a row end where the view no longer shows it.
            for (const VqToolsFramework::DPERowWidget* row : m_window->Properties().findChildren<VqToolsFramework::DPERowWidget*>())
            {
                for (const QWidget* child : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                {
                    const QRect where = In(child, &window, child->rect());
                    // Rows above or below the view are left to the vertical scrolling. For those
                    // in view, just the right edge is compared, since that is where a row too wide
                    // for the dock runs out.
                    if (child->isVisible() && where.top() >= visible.top() && where.bottom() <= visible.bottom())
                    {
                        EXPECT_LE(where.right(), visible.right()) << child->metaObject()->className() << " at " << width << " px ends "
                                                                  << where.right() - visible.right() << " px past the view";
                    }
                }
            }
        }
    }

    // In a narrow dock the names are shortened. The test asks that each still shows enough to be
    // told apart, first by the width of its ink and then by comparing the pictures of the three
    // names with each other.
    TEST_F(EditorLookTest, TheInspectorsVectorLabelsStayApartAt240Pixels)
    {
        ASSERT_TRUE(m_window->Show());
        ASSERT_TRUE(m_window->SetInspectorWidth(240));
        QWidget& window = m_window->Window();
        const QImage shown = window.grab().toImage();
        struct Shown
        {
            QString name;
            QImage ink;
        };
        std::vector<Shown> labels;
        for (const VqToolsFramework::PropertyRowWidget* row : m_window->Inspector().GetWidgetsInDisplayOrder())
        {
            if (!QStringList({ "Position", "Direction", "Scale" }).contains(row->label()))
            {
                continue;
            }
            const QLabel* label = row->GetNameLabel();
            const QRect where = In(label, &window, label->contentsRect());
            const auto columns = InkColumns(shown, where);
            const auto lines = InkLines(shown, where);
            ASSERT_GE(columns.first, 0) << row->label().toStdString() << ": no label drawn";
            // A label that says which vector it is shows its first letter at least, not an ellipsis alone.
            const int least = WholeTextInkWidth(row->label().left(1) + QStringLiteral("\u2026"), label->font(), shown.devicePixelRatio());
            // The reference is the name's first letter followed by an ellipsis, in the label's own
            // font and at the same ratio. An ellipsis alone is narrower and fails, again with one
            // pixel of tolerance.
            EXPECT_GE(columns.second - columns.first + 1, least - 1) << row->label().toStdString() << " shows as "
                                                                     << label->width() << " px of an ellipsis";
            // The crop is tight around the ink, so where a label sits in its row does not affect
            // the comparison. Columns and lines are already in the picture's own pixels, which is
            // what copy() expects.
            labels.push_back({ row->label(), shown.copy(QRect(QPoint(columns.first, lines.first), QPoint(columns.second, lines.second))) });
        }
        ASSERT_EQ(labels.size(), 3u) << "Position, Direction and Scale";
        // Starting b after a compares each pair once, three pairs in all, and no label with
        // itself. QImage's comparison covers size and content, so two names shortened to the same
        // letters would be equal and fail.
        for (std::size_t a = 0; a < labels.size(); ++a)
        {
            for (std::size_t b = a + 1; b < labels.size(); ++b)
            {
                EXPECT_TRUE(labels[a].ink != labels[b].ink) << labels[a].name.toStdString() << " and " << labels[b].name.toStdString() << " look alike";
            }
        }
    }

    // Looks at one row before and after its value goes back to that of the slice. Comparing the
    // row with itself makes the strokes' weight measurable without knowing the font, because text,
    // width and place stay the same.
    TEST_F(EditorLookTest, TheRowASliceOverridesIsMarkedAndTheOthersAreNot)
    {
        ASSERT_TRUE(m_window->Show());
        QWidget& window = m_window->Window();
        auto& inspector = m_window->Inspector();
        VqToolsFramework::PropertyRowWidget* mass = nullptr;
        for (VqToolsFramework::PropertyRowWidget* row : inspector.GetWidgetsInDisplayOrder())
        {
            if (row->label() == QStringLiteral("Mass"))
            {
                mass = row;
            }
            else if (row->GetParentRow())
            {
                EXPECT_FALSE(row->property("IsOverridden").toBool()) << row->label().toStdString() << " is as the slice holds it";
            }
        }
        ASSERT_NE(mass, nullptr);
        EXPECT_TRUE(mass->property("IsOverridden").toBool()) << "the part's mass differs from the slice's";
        const QLabel* label = mass->GetNameLabel();
        // Grabs the window afresh at each call, so the same lambda gives the marked and the plain
        // state. It holds the label's pointer, which therefore has to stay valid across the
        // refresh.
        const auto ink = [&window, label]() {
            const QImage shown = window.grab().toImage();
            return Measure(shown, In(label, &window, label->contentsRect()));
        };
        const DrawnText marked = ink();

        // The part takes the slice's mass again, as an undo of the edit would: the same row, unmarked.
        m_window->Part().m_mass = m_window->SlicePart().m_mass;
        // Changing the field behind the editor's back does not update the row. This makes the
        // inspector read its values again, and the events that follow bring the change to the
        // screen before the second grab.
        inspector.InvalidateValues();
        QApplication::processEvents();
        ASSERT_FALSE(mass->property("IsOverridden").toBool());
        const DrawnText plain = ink();
        // Without a drawn name, plain.ink would be 0 and the comparison below would hold for any
        // marked ink, even none.
        ASSERT_GT(plain.ink, 8) << "no name drawn";
        // The name is drawn with heavier strokes while the row overrides the slice.
        EXPECT_GE(marked.ink, plain.ink * 1.15) << "Mass draws " << marked.ink << " pixels overridden and " << plain.ink << " as the slice holds it";
        EXPECT_GE(marked.Ratio(), 4.5) << "the marked name does not stand out";
    }

    TEST_F(EditorLookTest, AnOverriddenPropertyShowsItsDotWhereNoOtherPrefabToolRegisteredTheImages)
    {
        // The editor shows the document property editor before any other prefab tool has made its widgets.
        m_window.reset();
        ForgetPrefabImages();
        // Puts the images back in a destructor because a failed ASSERT returns from the test at
        // once. Code at the end of the test would be skipped then, and later tests would lack the
        // images.
        struct GiveBack
        {
            ~GiveBack() { RegisterPrefabImagesAgain(); }
        } giveBack;
        m_window = std::make_unique<EditorWindow>();
        ASSERT_TRUE(m_window->Show());
        ASSERT_TRUE(m_window->SetPropertiesWidth(300));
        QWidget& window = m_window->Window();
        VqToolsFramework::Prefab::PrefabOverrideLabelHandler* material = nullptr;
        // The handler has no meta-object of its own, so it is told apart by its C++ type.
        for (QWidget* widget : m_window->Properties().findChildren<QWidget*>())
        {
            auto* label = dynamic_cast<VqToolsFramework::Prefab::PrefabOverrideLabelHandler*>(widget);
            // Each condition guards the next one: the cast gives null for other widgets, and the
            // text is read only from a visible label. Without a match the earlier find is kept.
            material = label && label->isVisible() && label->GetTextLabel()->text() == QStringLiteral("Material") ? label : material;
        }
        ASSERT_NE(material, nullptr) << "the material's row shows no override label";
        const QImage shown = window.grab().toImage();
        const QToolButton* dot = material->GetIconButton();
        const DrawnText drawn = Measure(shown, In(dot, &window, dot->rect()));
        const qreal ratio = shown.devicePixelRatio();
        // The mark is a diamond 6 px across: half of its square, less the anti-aliased edge.
        EXPECT_GE(drawn.ink, int(10 * ratio * ratio)) << "no dot beside the overridden material";
        EXPECT_GE(drawn.Ratio(), 3.0) << "the dot does not stand out: " << drawn.text.name().toStdString() << " on "
                                      << drawn.background.name().toStdString();
    }

    // Finds the check mark by difference: the same menu is grabbed unchecked and checked, so
    // whatever changed strongly is the mark, wherever the style puts it. The icon is located in
    // the unchecked picture, where no mark can be mistaken for it.
    TEST_F(EditorLookTest, ACheckedActionWithAnIconShowsItsCheckBesideTheIconNotOverIt)
    {
        ASSERT_TRUE(m_window->Show());
        QMenu& menu = m_window->Menu();
        QAction& action = m_window->CheckedAction();
        menu.popup(m_window->Window().mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QRect item = menu.actionGeometry(&action);
        action.setChecked(false);
        const QImage off = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        action.setChecked(true);
        // Both grabs are made while the menu stays open, so they have the same size and layout and
        // can be compared pixel by pixel at the same coordinates.
        const QImage on = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        menu.close();
        // The icon: the square around what the unchecked item draws in its first 26 pixels, the check column,
        // where no text is. The check mark is what the checked item paints strongly differently: none of it on the icon.
        const QRect column(item.left(), item.top(), 26, item.height());
        const QColor background = Measure(off, column).background;
        const QRect pixels = InPixels(off, column).intersected(off.rect());
        QRect iconSquare;
        int icon = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        {
            for (int x = pixels.left(); x <= pixels.right(); ++x)
            {
                // The higher threshold of 3.0 leaves the faint edge of the icon out, so the square
                // does not grow into the space beside it where the mark belongs.
                if (Contrast(QColor(off.pixel(x, y)), background) > 3.0)
                {
                    ++icon;
                    // Uniting the empty rectangle with a first pixel gives that pixel, and each
                    // later one widens the square just enough. It is in device pixels, like the
                    // coordinates it is compared with below.
                    iconSquare |= QRect(x, y, 1, 1);
                }
            }
        }
        int mark = 0;
        int overIcon = 0;
        double markContrast = 1.0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        {
            for (int x = pixels.left(); x <= pixels.right(); ++x)
            {
                const QColor after(on.pixel(x, y));
                // Compares the two states with each other and not with the background, so the
                // icon, which is the same in both, drops out and only what checking changed
                // remains.
                if (Contrast(after, QColor(off.pixel(x, y))) > 1.5)
                {
                    ++mark;
                    overIcon += iconSquare.contains(x, y) ? 1 : 0;
                    // Keeps the best contrast found, since the blurred edge of the mark is
                    // naturally fainter than its core.
                    markContrast = std::max(markContrast, Contrast(after, background));
                }
            }
        }
        const qreal ratio = on.devicePixelRatio();
        // Without an icon the square would be empty and overIcon 0, so the last check would pass
        // for the wrong reason. The limits are in logical pixels and scaled by area, 20 becoming
        // 80 at a ratio of 2.
        ASSERT_GT(icon, int(20 * ratio * ratio)) << "no icon drawn";
        EXPECT_GT(mark, int(12 * ratio * ratio)) << "checked and unchecked look alike";
        EXPECT_GE(markContrast, 3.0) << "the check does not stand out";
        EXPECT_EQ(overIcon, 0) << "the check is drawn over the icon: " << overIcon << " of its " << mark << " pixels";
    }

    TEST_F(EditorLookTest, ButtonsKeepRoomBesideTheirText)
    {
        ASSERT_TRUE(m_window->Show());
        for (QPushButton* button : { &m_window->Button(), &m_window->PrimaryButton() })
        {
            const QImage picture = button->grab().toImage();
            // Inside the frame and its rounded corners: the text's columns against the frame's sides.
            const QRect inside = button->rect().adjusted(3, 6, -3, -6);
            // The button is grabbed by itself, so column 0 is its left edge and the first inked
            // column equals the number of blank ones before it.
            const auto ink = InkColumns(picture, inside);
            ASSERT_GE(ink.first, 0) << button->text().toStdString() << ": no text drawn";
            const double ratio = picture.devicePixelRatio();
            const double left = ink.first / ratio;
            // ink.second is inclusive, hence the + 1. For a button 90 px wide at a ratio of 2 with
            // ink in the columns 24 to 155, the left side is 24 / 2 = 12 and the right one 90 -
            // 156 / 2 = 12.
            const double right = button->width() - (ink.second + 1) / ratio;
            EXPECT_GE(left, 10.0) << button->text().toStdString() << ": " << left << " px from the frame's left";
            EXPECT_GE(right, 10.0) << button->text().toStdString() << ": " << right << " px from the frame's right";
        }
    }

    TEST_F(EditorLookTest, TheConsoleShowsTheTimeOfEachLine)
    {
        ASSERT_TRUE(m_window->Show());
        auto& console = m_window->ConsoleTab();
        const QModelIndex time = console.model()->index(1, TimeColumn);
        const QString text = console.model()->data(time).toString();
        ASSERT_FALSE(text.isEmpty());
        // The cell holds the icon and the whole text beside it.
        const int needed = 16 + console.fontMetrics().horizontalAdvance(text);
        EXPECT_GE(console.visualRect(time).width(), needed) << text.toStdString() << " is elided";
    }

    // Checks what the combo box offers and which entry is chosen, and also that nothing was
    // reported while the window was built and shown.
    TEST_F(EditorLookTest, AnEnumClassComboBoxListsItsValues)
    {
        ASSERT_TRUE(m_window->Show());
        QComboBox* finish = nullptr;
        for (VqToolsFramework::PropertyRowWidget* row : m_window->Inspector().GetWidgetsInDisplayOrder())
        {
            if (row->label() == QStringLiteral("Finish"))
            {
                finish = row->findChild<QComboBox*>();
            }
        }
        ASSERT_NE(finish, nullptr);
        // An ASSERT, so that the entries below are read only if they exist. The order matters as
        // well, since the values are checked by position.
        ASSERT_EQ(finish->count(), 3);
        EXPECT_EQ(finish->itemText(0), QStringLiteral("Matte"));
        EXPECT_EQ(finish->itemText(1), QStringLiteral("Gloss"));
        EXPECT_EQ(finish->itemText(2), QStringLiteral("Brushed"));
        EXPECT_EQ(finish->currentText(), QStringLiteral("Gloss"));
        // The message is evaluated only if the expectation fails, and then there is at least one
        // warning, so front() is not called on an empty list.
        EXPECT_TRUE(m_trace.Warnings().empty()) << m_trace.Warnings().front();
    }

    //! Where each value field of the inspector lies in its scroll area's viewport, and whether the
    //! number of a spin box shows whole in its edit field.
    struct Field
    {
        // The class name, followed for a spin box by its number. It serves the failure messages
        // and takes no part in any check.
        std::string kind;
        QRect where;
        // Stays true for fields other than spin boxes, as their text is not measured.
        bool wholeText = true;
    };

    std::vector<Field> ValueFields(VqToolsFramework::ReflectedPropertyEditor& inspector, const QWidget* viewport)
    {
        std::vector<Field> fields;
        for (QWidget* field : inspector.GetContainerWidget()->findChildren<QWidget*>())
        {
            // A spin box and an editable combo box hold a line edit of their own. Without this
            // test it would be listed next to its box, and the count of fields would be too high.
            const bool inBox = qobject_cast<QAbstractSpinBox*>(field->parentWidget()) || qobject_cast<QComboBox*>(field->parentWidget());
            const bool isField = qobject_cast<QAbstractSpinBox*>(field) || qobject_cast<QComboBox*>(field) || (qobject_cast<QLineEdit*>(field) && !inBox);
            if (!isField || !field->isVisible())
            {
                continue;
            }
            // Mapped into the viewport and not cut to it, so a field scrolled out or pushed past
            // the edge keeps its real position and the caller can see that it lies outside.
            Field found{ field->metaObject()->className(), QRect(field->mapTo(viewport, QPoint(0, 0)), field->size()) };
            if (qobject_cast<QAbstractSpinBox*>(field))
            {
                // Qt's line edit keeps two pixels free on either side of its text.
                const auto* edit = field->findChild<QLineEdit*>();
                // A number 30 px wide needs an edit of at least 34. A spin box without a line edit
                // counts as cut.
                found.wholeText = edit && edit->width() >= edit->fontMetrics().horizontalAdvance(edit->text()) + 4;
                found.kind += " " + (edit ? edit->text().toStdString() : std::string());
            }
            fields.push_back(found);
        }
        return fields;
    }

    TEST_F(EditorLookTest, TheInspectorAt240PixelsShowsEveryValueFieldAndScrollsWhereARowCannotShrink)
    {
        ASSERT_TRUE(m_window->Show());
        auto& inspector = m_window->Inspector();
        const auto* scroll = inspector.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);

        ASSERT_TRUE(m_window->SetInspectorWidth(240));
        const std::vector<Field> fields = ValueFields(inspector, scroll->viewport());
        // 1 name + 3 + 3 + 3 numbers + 1 mass + 1 finish = 12. A field that was hidden to save
        // room would be missing from this count, so it cannot slip past the checks below.
        EXPECT_EQ(fields.size(), 12u) << "name, three position, three direction, three scale, mass and finish";
        const QRect visible = scroll->viewport()->rect();
        for (const Field& field : fields)
        {
            EXPECT_TRUE(visible.contains(field.where)) << field.kind << " lies outside the dock's view";
            EXPECT_TRUE(field.wholeText) << field.kind << " is cut";
        }
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "every row fits 240 px";

        // Three numbers side by side cannot shrink to 150 px: the inspector scrolls rather than cutting them.
        ASSERT_TRUE(m_window->SetInspectorWidth(150));
        EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
        // Here the fields are collected again after the resize, and just their text is checked:
        // with the scroll bar showing, some of them may rightly lie outside the view.
        for (const Field& field : ValueFields(inspector, scroll->viewport()))
        {
            EXPECT_TRUE(field.wholeText) << field.kind << " is cut";
        }
    }

    TEST_F(EditorLookTest, AFixedWidthMessageBoxIsAsWideAsItWasAsked)
    {
        for (const int width : { 300, 500, 700 })
        {
            VqQtComponents::FixedWidthMessageBox box(width, QStringLiteral("Saving"), QStringLiteral("Short"), QString(), QString(),
                                                     QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok);
            box.show();
            // Waits on box.window() because the style can put the box into a frame, and then the
            // window on the screen is that frame and not the box.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box.window()));
            QApplication::processEvents();
            const QImage picture = box.grab().toImage();
            // The grab is in device pixels; dividing by the ratio gives the width in the units in
            // which it was asked for.
            const double shown = picture.width() / picture.devicePixelRatio();
            // A message box never grows past its screen (400 px wide at a scale of 2 on the offscreen platform).
            const int screen = box.screen()->availableGeometry().width();
            // Asked for 700 px on a screen 400 px wide, the box has to show 400; asked for 300
            // there, it still has to show 300.
            EXPECT_GE(shown, std::min(width, screen)) << "asked for " << width << " px on a screen " << screen << " px wide";
            box.hide();
        }
    }

    // Goes through the picker as a person does, choosing the page and typing into the boxes,
    // because the width of a field depends on the layout that is on show. Each configuration gets
    // its own picker.
    TEST_F(EditorLookTest, TheColourPickersRedGreenAndBlueBoxesShowThreeDigitsWhole)
    {
        using VqQtComponents::ColorPicker;
        for (const ColorPicker::Configuration configuration :
             { ColorPicker::ConfigurationRGBA, ColorPicker::ConfigurationRGB, ColorPicker::ConfigurationHueSaturation })
        {
            const std::string name = ColorPicker::configurationName(configuration).toStdString();
            ColorPicker picker(configuration);
            // White starts all three channels at their largest value.
            picker.setCurrentColor(VQ::Color(1.0f, 1.0f, 1.0f, 1.0f));
            picker.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.window()));
            // The RGB page of the sliders, chosen as a person would.
            QTabBar* tabs = nullptr;
            for (QTabBar* bar : picker.findChildren<QTabBar*>())
            {
                for (int index = 0; index < bar->count(); ++index)
                {
                    if (bar->tabText(index) == QStringLiteral("RGB"))
                    {
                        tabs = bar;
                        // A real click on the tab, so that whatever the tab bar triggers when the
                        // page changes runs too. All tab bars are searched, since the picker may
                        // hold others.
                        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
                    }
                }
            }
            ASSERT_NE(tabs, nullptr) << name << ": no RGB page";
            QApplication::processEvents();
            int boxes = 0;
            for (VqQtComponents::ColorComponentEdit* edit : picker.findChildren<VqQtComponents::ColorComponentEdit*>())
            {
                const QLabel* label = edit->findChild<QLabel*>();
                QSpinBox* box = edit->findChild<QSpinBox*>();
                // Edits on pages that are not shown are hidden, and other channels carry other
                // labels. What is left should be the three boxes counted after the loop.
                if (!edit->isVisible() || !label || !box || !QStringList({ "R", "G", "B" }).contains(label->text()))
                {
                    continue;
                }
                ++boxes;
                QLineEdit* field = box->findChild<QLineEdit*>();
                ASSERT_NE(field, nullptr);
                // The largest value typed in, as a person would.
                QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
                // Selects the old number so that the typed digits replace it and are not added to
                // it.
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, QStringLiteral("255"));
                // The hue and saturation layout keeps its lightness and so takes the brightest red it can (217).
                ASSERT_EQ(field->text().size(), 3) << name << ": " << field->text().toStdString();
                const QImage picture = box->grab().toImage();
                const auto ink = InkColumns(picture, In(field, box, field->rect()));
                ASSERT_GE(ink.first, 0) << name << " " << label->text().toStdString() << ": no number drawn";
                // The reference is made from the text now in the field and not from 255, as the
                // picker may have corrected the number; a narrower 217 must not be held to the
                // width of 255.
                const int whole = WholeTextInkWidth(field->text(), field->font(), picture.devicePixelRatio());
                EXPECT_GE(ink.second - ink.first + 1, whole - 1)
                    << name << " " << label->text().toStdString() << ": " << field->text().toStdString() << " is cut in a field "
                    << field->width() << " px wide";
            }
            EXPECT_EQ(boxes, 3) << name;
        }
    }

    //! How an unchecked check box's box stands out from the page around it: the pixel of the box and the
    //! three pixels around it that stands out most against the colour most frequent there.
    double UncheckedBoxContrast(QCheckBox& box)
    {
        EXPECT_FALSE(box.isChecked());
        QStyleOptionButton option;
        // The option is built just to ask the style where the box sits inside the widget. The
        // state has to say that it is off, as the question is about the unchecked box.
        option.initFrom(&box);
        option.state |= QStyle::State_Off;
        const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        const QImage picture = box.grab().toImage();
        // The ring of 3 px makes the page part of the measurement. Around an indicator of 16 px
        // the area is 22 by 22 = 484 pixels, of which the ring holds 228 and the inside, with a
        // frame of 1 px, 196. Where the widget ends sooner, Measure cuts the rectangle.
        return Measure(picture, indicator.adjusted(-3, -3, 3, 3)).Ratio();
    }

    TEST_F(EditorLookTest, AnUncheckedCheckBoxStandsOutFromItsPageCardDialogAndMenu)
    {
        ASSERT_TRUE(m_window->Show());
        // On a page: the inspector's Fixed row.
        QCheckBox* onPage = nullptr;
        for (QCheckBox* box : m_window->Inspector().findChildren<QCheckBox*>())
        {
            // Keeps the last visible box found; hidden ones could not be grabbed as a person sees
            // them.
            onPage = box->isVisible() ? box : onPage;
        }
        ASSERT_NE(onPage, nullptr) << "the inspector shows no check box";
        EXPECT_GE(UncheckedBoxContrast(*onPage), 3.0) << "on a page";

        // In a card.
        VqQtComponents::Card card;
        auto* inCard = new QCheckBox(QStringLiteral("Cast shadows"));
        card.setContentWidget(inCard);
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        EXPECT_GE(UncheckedBoxContrast(*inCard), 3.0) << "in a card";

        // In a dialog.
        QDialog dialog(&m_window->Window());
        auto* inDialog = new QCheckBox(QStringLiteral("Do not show this message again"), &dialog);
        (new QVBoxLayout(&dialog))->addWidget(inDialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.window()));
        EXPECT_GE(UncheckedBoxContrast(*inDialog), 3.0) << "in a dialog";
        dialog.hide();

        // A checkable menu item without an icon, unchecked: its box in the check column.
        QMenu& menu = m_window->Menu();
        // Added to the window's own menu and not removed again, which is harmless as the next test
        // gets a new window. It has to be there before popup() so that the menu is laid out with
        // it.
        QAction* snap = menu.addAction(QStringLiteral("Snap to grid"));
        snap->setCheckable(true);
        menu.popup(m_window->Window().mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QRect item = menu.actionGeometry(snap);
        const QImage shown = menu.grab().toImage();
        menu.close();
        // Looks at the same 26 px at the left of the item as the test of the checked action does,
        // so the item's text does not count.
        EXPECT_GE(Measure(shown, QRect(item.left(), item.top(), 26, item.height())).Ratio(), 3.0) << "in a menu";
    }

    TEST_F(EditorLookTest, ACardsHelpAndMenuButtonsSayWhatTheyDoWhenHovered)
    {
        VqQtComponents::Card card;
        card.setTitle(QStringLiteral("Mesh"));
        card.setContentWidget(new QLabel(QStringLiteral("brushed steel")));
        // The header is given both an address for help and a context menu, since the test needs
        // both buttons; the loop asserts that they are visible before it hovers over them.
        card.header()->setHelpURL(QStringLiteral("https://example.invalid/mesh"));
        card.header()->setHasContextMenu(true);
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        for (const char* name : { "Help", "ContextMenu" })
        {
            QPushButton* button = card.header()->findChild<QPushButton*>(QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            ASSERT_TRUE(button->isVisible()) << name;
            // The pointer rests on the button: the event a hover ends in.
            const QPoint centre = button->rect().center();
            // Sends the event that Qt delivers once the pointer has rested on a widget, so the
            // test need not move a pointer or wait for the delay. The event carries the position
            // twice, in the button's coordinates and in the screen's.
            QHelpEvent hover(QEvent::ToolTip, centre, button->mapToGlobal(centre));
            QApplication::sendEvent(button, &hover);
            EXPECT_TRUE(QToolTip::isVisible()) << name << ": nothing shows on hover";
            EXPECT_FALSE(QToolTip::text().trimmed().isEmpty()) << name;
            QToolTip::hideText();
        }
    }

    //! An icon of the editor's resources as a 16 px label on the dark page shows it, in the picture's own pixels.
    QImage IconOnThePage(const QString& path)
    {
        QLabel label;
        label.setFixedSize(16, 16);
        label.setContentsMargins(0, 0, 0, 0);
        // Shown before the pixmap is set, because windowHandle() is null until the label has a
        // native window. The icon needs that window to know the screen's ratio and to render
        // enough pixels for it.
        label.show();
        label.setPixmap(QIcon(path).pixmap(label.windowHandle(), QSize(16, 16)));
        return label.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    TEST_F(EditorLookTest, IconsShowWhatTheyStandFor)
    {
        // Each icon's ink (what stands out 1.5 : 1 from the page) is a picture of what it means, not a plain shape.
        struct Case
        {
            const char* m_path;
            const char* m_meaning;
            // Judges one icon. It gets the picture, a test that tells whether a device pixel is
            // inked, and the ratio by which a logical position in the 16 px square has to be
            // multiplied.
            std::function<bool(const QImage& picture, const std::function<bool(int, int)>& ink, qreal ratio)> m_shows;
        };
        const Case cases[] = {
            { ":/stylesheet/img/logging/copy.svg", "two sheets, one over the other",
              [](const QImage& picture, const std::function<bool(int, int)>& ink, qreal ratio) {
                  // Across the middle: the front sheet's two sides and the back sheet's side beyond it.
                  const int y = int(8 * ratio);
                  int runs = 0;
                  for (int x = 0; x < picture.width(); ++x)
                  {
                      // A run begins at an inked pixel whose left neighbour is not inked or does
                      // not exist. A line such as ..##..#..# has three; a filled square has one,
                      // however wide it is.
                      runs += ink(x, y) && (x == 0 || !ink(x - 1, y)) ? 1 : 0;
                  }
                  return runs >= 3;
              } },
            { ":/stylesheet/img/logging/reset.svg", "a turning arrow, open where its head is",
              [](const QImage&, const std::function<bool(int, int)>& ink, qreal ratio) {
                  int inked = 0;
                  constexpr int Steps = 72;
                  for (int step = 0; step < Steps; ++step)
                  {
                      const double angle = 2.0 * M_PI * step / Steps;
                      // Samples a circle of radius 5 around the centre (8, 8) every 5 degrees.
                      // Working in logical units and scaling at the end makes the test the same at
                      // every ratio.
                      inked += ink(int((8.0 + 5.0 * std::cos(angle)) * ratio), int((8.0 + 5.0 * std::sin(angle)) * ratio)) ? 1 : 0;
                  }
                  // 72 / 2 is 36 and 72 * 19 / 20 is 68 in whole numbers, so 37 to 67 inked points
                  // pass. A closed ring or a filled square has all 72 and fails, and so does a
                  // short arc.
                  return inked > Steps / 2 && inked < Steps * 19 / 20;
              } },
            { ":/Entity/entity_notactive.svg", "an outlined entity, not a square",
              [](const QImage& picture, const std::function<bool(int, int)>& ink, qreal ratio) {
                  int inked = 0;
                  for (int y = 0; y < picture.height(); ++y)
                  {
                      for (int x = 0; x < picture.width(); ++x)
                      {
                          inked += ink(x, y) ? 1 : 0;
                      }
                  }
                  const int corner = int(2 * ratio);
                  // At a ratio of 1 the pixels (2, 2) and (13, 13) must be empty, which rules out
                  // a square, and fewer than 128 of the 256 pixels may be inked, which rules out a
                  // filled shape.
                  return !ink(corner, corner) && !ink(picture.width() - 1 - corner, picture.height() - 1 - corner) &&
                      inked < picture.width() * picture.height() / 2;
              } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_path);
            const QImage picture = IconOnThePage(QLatin1String(test.m_path));
            const qreal ratio = picture.devicePixelRatio();
            const DrawnText drawn = Measure(picture, QRect(0, 0, 16, 16));
            const QColor page = drawn.background;
            const auto ink = [&picture, &page](int x, int y) {
                // The bounds are tested first, so the judges may ask about points outside the
                // picture and get false for them, where pixel() would be out of range.
                return picture.rect().contains(x, y) && Contrast(QColor(picture.pixel(x, y)), page) > 1.5;
            };
            // A path that does not resolve gives an empty icon. This stops there with a plain
            // message, before the shape is judged.
            ASSERT_GT(drawn.ink, 0) << "nothing drawn";
            EXPECT_GE(drawn.Ratio(), 3.0) << "the icon does not stand out from the page";
            EXPECT_TRUE(test.m_shows(picture, ink, ratio)) << "does not show " << test.m_meaning;
        }
    }

    TEST_F(EditorLookTest, AMessageBoxsIconsAndItsCloseButtonAreSharpAndStandOut)
    {
        for (const QMessageBox::Icon kind : { QMessageBox::Warning, QMessageBox::Critical })
        {
            const std::string name = kind == QMessageBox::Warning ? "warning" : "error";
            QMessageBox box(kind, QStringLiteral("Saving"), QStringLiteral("The level could not be saved."), QMessageBox::Ok);
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box.window()));
            QApplication::processEvents();
            const qreal ratio = box.devicePixelRatioF();

            QLabel* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
            ASSERT_NE(icon, nullptr);
            const QPixmap shownIcon = icon->pixmap(Qt::ReturnByValue);
            ASSERT_FALSE(shownIcon.isNull());
            // Drawn from a picture of the screen's own pixels, not one of a scale of 1 stretched.
            EXPECT_GE(shownIcon.devicePixelRatio(), ratio) << name << " icon";
            const QImage iconPicture = icon->grab().toImage();
            EXPECT_GE(Measure(iconPicture, icon->rect()).Ratio(), 3.0) << name << " icon";

            // The close button of the frame the style gives the box.
            VqQtComponents::DockBarButton* close = nullptr;
            // The search starts at the surrounding window, because the close button belongs to the
            // frame around the box and not to the box itself.
            for (VqQtComponents::DockBarButton* button : box.window()->findChildren<VqQtComponents::DockBarButton*>())
            {
                close = button->isVisible() && button->buttonType() == VqQtComponents::DockBarButton::CloseButton ? button : close;
            }
            ASSERT_NE(close, nullptr) << "the box has no close button";
            QStyleOptionToolButton option;
            option.initFrom(close);
            const QIcon closeIcon = close->style()->standardIcon(QStyle::SP_TitleBarCloseButton, &option, close);
            // Falls back to 16 by 16 when the button has no valid icon size of its own, so the
            // next check does not ask for an empty picture.
            const QSize wanted = close->iconSize().isValid() ? close->iconSize() : QSize(16, 16);
            // Asks the icon for the size in device pixels. A QIcon made from pictures of fixed
            // size does not enlarge them, so one that holds 16 px alone answers 16 where 32 is
            // wanted at a ratio of 2, and fails.
            EXPECT_GE(closeIcon.pixmap(wanted * ratio).width(), int(wanted.width() * ratio)) << "the close icon is stretched";
            const QImage closePicture = close->grab().toImage();
            EXPECT_GE(Measure(closePicture, close->rect()).Ratio(), 3.0) << "the close button";
            box.hide();
        }
    }

    // Writes files instead of checking the look, and skips itself when no folder was given. The
    // order of the steps counts: the first picture shows the window at its initial width, the
    // second after the inspector was narrowed, and the third changes the tab from there.
    TEST_F(EditorLookTest, WritesThePicturesOfTheREADMEWhenAsked)
    {
        const QString folder = VqTest::PicturesFolder();
        if (folder.isEmpty())
        {
            GTEST_SKIP() << "run with --write-pictures <folder> to write them";
        }
        // Makes missing parent folders too and succeeds if the folder exists already, so the
        // pictures can be written again over older ones.
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(m_window->Show());
        EXPECT_TRUE(m_window->Window().grab().save(QDir(folder).filePath(QStringLiteral("editor-window.png"))));
        ASSERT_TRUE(m_window->SetInspectorWidth(240));
        EXPECT_TRUE(m_window->Window().grab().save(QDir(folder).filePath(QStringLiteral("editor-narrow-inspector.png"))));
        m_window->RightTabs().setCurrentIndex(1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->Properties().isVisible(); }));
        EXPECT_TRUE(m_window->Window().grab().save(QDir(folder).filePath(QStringLiteral("editor-properties.png"))));
    }
} // namespace
