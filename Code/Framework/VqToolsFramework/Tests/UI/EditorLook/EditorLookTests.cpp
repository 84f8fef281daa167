// The editor as a person sees it: the window of EditorWindow.h with the style
// manager installed over the library's shipped resources, grabbed and measured.
// Started with "--write-pictures <folder>", the program also writes the README's
// pictures of that window there.

#include "EditorWindow.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>

#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Editor/InstalledStyleManager.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqTest::EditorWindow;

    //! WCAG's relative luminance of an sRGB colour.
    double Luminance(const QColor& colour)
    {
        const auto channel = [](int value) {
            const double v = value / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
    }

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
        QColor text;
        QColor background;
        int ink = 0;
        double Ratio() const { return Contrast(text, background); }
    };

    DrawnText Measure(const QImage& picture, const QRect& rect)
    {
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        std::map<QRgb, int> counts;
        const QRect inside = rect.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
        {
            for (int x = inside.left(); x <= inside.right(); ++x)
            {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 255)
                {
                    ++counts[pixel];
                }
            }
        }
        DrawnText drawn;
        if (counts.empty())
        {
            return drawn;
        }
        QRgb background = counts.begin()->first;
        for (const auto& [pixel, count] : counts)
        {
            background = count > counts[background] ? pixel : background;
        }
        drawn.background = QColor(background);
        drawn.text = drawn.background;
        for (const auto& [pixel, count] : counts)
        {
            if (pixel != background)
            {
                drawn.ink += count;
                drawn.text = Contrast(QColor(pixel), drawn.background) > drawn.Ratio() ? QColor(pixel) : drawn.text;
            }
        }
        return drawn;
    }

    QRect In(const QWidget* widget, const QWidget* ancestor, const QRect& rect)
    {
        return QRect(widget->mapTo(ancestor, rect.topLeft()), rect.size());
    }

    // The log table's columns.
    constexpr int TimeColumn = 0;
    constexpr int MessageColumn = 2;

    class EditorLookTest : public VqTest::EditorTest
    {
    protected:
        EditorLookTest()
            // A root with no widget folder: the configuration files and sheet come from the resources
            // the library ships, as on a machine without the engine's sources.
            : m_styles(m_root.Path().string())
        {
            m_window = std::make_unique<EditorWindow>();
        }
        ~EditorLookTest() override { m_window.reset(); }

        VqTest::RecordingTrace m_trace;
        VqTest::TempFolder m_root;
        VqTest::InstalledStyleManager m_styles;
        std::unique_ptr<EditorWindow> m_window;
    };

    TEST_F(EditorLookTest, EveryTextAPersonReadsStandsOutFromItsBackground)
    {
        ASSERT_TRUE(m_window->Show());
        QWidget& window = m_window->Window();
        struct Sample
        {
            std::string name;
            QImage picture;
            QRect rect;
        };
        std::vector<Sample> samples;
        const QImage shown = window.grab().toImage();

        auto* titleBar = qobject_cast<VqQtComponents::TitleBar*>(m_window->InspectorDock().titleBarWidget());
        ASSERT_NE(titleBar, nullptr);
        samples.push_back({ "dock title", shown, In(titleBar->titleLabel(), &window, titleBar->titleLabel()->rect()) });

        QTabBar* tabs = m_window->Centre().tabBar();
        samples.push_back({ "active tab", shown, In(tabs, &window, tabs->tabRect(tabs->currentIndex())) });

        auto& console = m_window->ConsoleTab();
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
        samples.push_back({ "status bar", shown, In(status, &window, status->rect().adjusted(4, 2, -24, -2)) });

        auto* link = m_window->Crumbs().findChild<QLabel*>();
        ASSERT_NE(link, nullptr);
        samples.push_back({ "breadcrumb link", shown, In(link, &window, link->contentsRect()) });
        samples.push_back({ "button", shown, In(&m_window->Button(), &window, m_window->Button().rect().adjusted(3, 3, -3, -3)) });

        QMenu& menu = m_window->Menu();
        menu.popup(window.mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        samples.push_back({ "menu item", menu.grab().toImage(), menu.actionGeometry(menu.actions().front()) });
        menu.close();

        auto& toast = m_window->ShowToast();
        samples.push_back({ "toast", toast.grab().toImage(), In(toast.titleLabel(), &toast, toast.titleLabel()->rect()) });

        for (const Sample& sample : samples)
        {
            const DrawnText drawn = Measure(sample.picture, sample.rect);
            EXPECT_GT(drawn.ink, 8) << sample.name << ": no text drawn";
            EXPECT_GE(drawn.Ratio(), 4.5) << sample.name << ": " << drawn.text.name().toStdString() << " on "
                                          << drawn.background.name().toStdString();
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
        ASSERT_EQ(finish->count(), 3);
        EXPECT_EQ(finish->itemText(0), QStringLiteral("Matte"));
        EXPECT_EQ(finish->itemText(1), QStringLiteral("Gloss"));
        EXPECT_EQ(finish->itemText(2), QStringLiteral("Brushed"));
        EXPECT_EQ(finish->currentText(), QStringLiteral("Gloss"));
        EXPECT_TRUE(m_trace.Warnings().empty()) << m_trace.Warnings().front();
    }

    //! Where each value field of the inspector lies in its scroll area's viewport, and whether the
    //! number of a spin box shows whole in its edit field.
    struct Field
    {
        std::string kind;
        QRect where;
        bool wholeText = true;
    };

    std::vector<Field> ValueFields(VqToolsFramework::ReflectedPropertyEditor& inspector, const QWidget* viewport)
    {
        std::vector<Field> fields;
        for (QWidget* field : inspector.GetContainerWidget()->findChildren<QWidget*>())
        {
            const bool inBox = qobject_cast<QAbstractSpinBox*>(field->parentWidget()) || qobject_cast<QComboBox*>(field->parentWidget());
            const bool isField = qobject_cast<QAbstractSpinBox*>(field) || qobject_cast<QComboBox*>(field) || (qobject_cast<QLineEdit*>(field) && !inBox);
            if (!isField || !field->isVisible())
            {
                continue;
            }
            Field found{ field->metaObject()->className(), QRect(field->mapTo(viewport, QPoint(0, 0)), field->size()) };
            if (qobject_cast<QAbstractSpinBox*>(field))
            {
                // Qt's line edit keeps two pixels free on either side of its text.
                const auto* edit = field->findChild<QLineEdit*>();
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
        EXPECT_EQ(fields.size(), 9u) << "name, three position, three scale, mass and finish";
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
        for (const Field& field : ValueFields(inspector, scroll->viewport()))
        {
            EXPECT_TRUE(field.wholeText) << field.kind << " is cut";
        }
    }

    TEST_F(EditorLookTest, WritesThePicturesOfTheREADMEWhenAsked)
    {
        const QString folder = VqTest::PicturesFolder();
        if (folder.isEmpty())
        {
            GTEST_SKIP() << "run with --write-pictures <folder> to write them";
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(m_window->Show());
        EXPECT_TRUE(m_window->Window().grab().save(QDir(folder).filePath(QStringLiteral("editor-window.png"))));
        ASSERT_TRUE(m_window->SetInspectorWidth(240));
        EXPECT_TRUE(m_window->Window().grab().save(QDir(folder).filePath(QStringLiteral("editor-narrow-inspector.png"))));
    }
} // namespace
