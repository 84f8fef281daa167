/*
 * Drives an asset folder widget through the buttons, chooser and path setter its users reach, and
 * checks which view is in front, which size it has and what path it reports. The fixture builds
 * and shows a fresh widget, tests find a mode button through its action, and state is read back
 * through the widget's getters. The path tests listen to pathChanged, since repeats, a path set
 * from inside the signal and a listener that deletes the widget all meet there. The model test
 * destroys the model under both views and then paints them.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserFolderWidget.h>

#include <Editor/EditorTestHost.h>

#include <VqQtComponents/Components/Widgets/AssetFolderTableView.h>
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailView.h>
#include <VqQtComponents/Components/Widgets/BreadCrumbs.h>

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Size = VqQtComponents::AssetFolderThumbnailView::ThumbnailSize;

    // Walks all descendants and picks the tool button whose default action is the given one, so a
    // test clicks what the user clicks instead of triggering the action. Returns null when no
    // button carries the action.
    QToolButton* ButtonFor(QWidget& widget, QAction* action)
    {
        for (QToolButton* button : widget.findChildren<QToolButton*>())
        {
            if (button->defaultAction() == action)
            {
                return button;
            }
        }
        return nullptr;
    }

    class FolderWidgetTest : public VqTest::EditorTest
    {
    protected:
        // The widget has to be shown: isVisible() on a child is false while its window is hidden,
        // so the size chooser checks would mean nothing otherwise.
        FolderWidgetTest() { m_widget.resize(400, 300); m_widget.show(); }
        AssetBrowserFolderWidget m_widget;
    };

    TEST_F(FolderWidgetTest, ListModeHidesTheSizeChooserAndKeepsTheChosenSize)
    {
        EXPECT_EQ(m_widget.GetViewStack()->currentWidget(), m_widget.GetThumbnailView());
        EXPECT_EQ(m_widget.GetThumbnailView()->thumbnailSize(), Size::Small) << "construction pushes no size";
        // Index 2 stands for Large. It differs from the initial Small, so a size lost on the way
        // through list mode and back would show.
        m_widget.GetSizeChooser()->setCurrentIndex(2);
        EXPECT_EQ(m_widget.GetThumbnailView()->thumbnailSize(), Size::Large);

        QTest::mouseClick(ButtonFor(m_widget, m_widget.GetListModeAction()), Qt::LeftButton);
        EXPECT_EQ(m_widget.GetViewStack()->currentWidget(), m_widget.GetListView());
        EXPECT_FALSE(m_widget.GetSizeChooser()->isVisible());

        QTest::mouseClick(ButtonFor(m_widget, m_widget.GetThumbnailModeAction()), Qt::LeftButton);
        EXPECT_EQ(m_widget.GetViewStack()->currentWidget(), m_widget.GetThumbnailView());
        EXPECT_TRUE(m_widget.GetSizeChooser()->isVisible());
        EXPECT_EQ(m_widget.GetSizeChooser()->currentText(), "Large");
        EXPECT_EQ(m_widget.GetThumbnailView()->thumbnailSize(), Size::Large);
    }

    TEST_F(FolderWidgetTest, EachModeButtonHasAPictureForOffAndAnotherForOn)
    {
        for (QAction* action : { m_widget.GetThumbnailModeAction(), m_widget.GetListModeAction() })
        {
            QToolButton* button = ButtonFor(m_widget, action);
            ASSERT_TRUE(button);
            // The pixmaps become images because QImage compares by content.
            const QImage off = action->icon().pixmap(16, 16, QIcon::Normal, QIcon::Off).toImage();
            const QImage on = action->icon().pixmap(16, 16, QIcon::Normal, QIcon::On).toImage();
            // Both images are checked for null first, as one missing picture beside a real one
            // would also count as different below.
            ASSERT_FALSE(off.isNull());
            ASSERT_FALSE(on.isNull());
            EXPECT_NE(off, on);
        }
    }

    TEST_F(FolderWidgetTest, TheCurrentPathIsNotPushedAgain)
    {
        QSignalSpy changed(&m_widget, &AssetBrowserFolderWidget::pathChanged);
        m_widget.setCurrentPath("assets/textures");
        // The count after the first call is taken as the baseline, whatever it is; the test
        // demands just that the second call adds nothing.
        const int afterFirst = changed.count();
        EXPECT_EQ(m_widget.currentPath(), "assets/textures");
        m_widget.setCurrentPath("assets/textures");
        EXPECT_EQ(changed.count(), afterFirst);
    }

    TEST_F(FolderWidgetTest, AListenerMayRedirectThePathAndAGoneModelOrEmptiedChooserChangeNothingElse)
    {
        // A host that normalises the path it is told of sets another one from inside the report.
        bool redirected = false;
        QObject::connect(&m_widget, &AssetBrowserFolderWidget::pathChanged, &m_widget, [&](const QString& path) {
            if (path == "assets/Textures" && !redirected)
            {
                // Set before the nested call, so the report that call causes passes through
                // without redirecting again.
                redirected = true;
                m_widget.setCurrentPath("assets/textures");
            }
        });
        m_widget.setCurrentPath("assets/Textures");
        EXPECT_TRUE(redirected);
        EXPECT_EQ(m_widget.currentPath(), "assets/textures");
        // Created after the redirect, so it counts the repeat alone. A widget that stored the
        // outer path once the nested call had returned would see "assets/textures" as new and
        // report it here.
        QSignalSpy changed(&m_widget, &AssetBrowserFolderWidget::pathChanged);
        m_widget.setCurrentPath("assets/textures");
        EXPECT_EQ(changed.count(), 0) << "the redirected path is the current one";

        // A size chooser emptied by its owner reports -1, which is no size.
        m_widget.GetSizeChooser()->setCurrentIndex(2);
        // The size is Large beforehand, so falling back to Small on -1 would be noticed.
        m_widget.GetSizeChooser()->clear();
        EXPECT_EQ(m_widget.GetSizeChooser()->currentIndex(), -1);
        EXPECT_EQ(m_widget.GetThumbnailView()->thumbnailSize(), Size::Large);

        // Both views take the model and let it go when it goes; painting afterwards finds none.
        auto model = std::make_unique<QStandardItemModel>(3, 1);
        m_widget.setModel(model.get());
        EXPECT_EQ(m_widget.GetListView()->model(), model.get());
        EXPECT_EQ(m_widget.GetThumbnailView()->model(), model.get());
        // The test owns the model, so this destroys it while both views are still attached.
        model.reset();
        for (QAction* mode : { m_widget.GetListModeAction(), m_widget.GetThumbnailModeAction() })
        {
            // Each mode is brought to the front in turn so that both views get painted; grab()
            // renders at once, without waiting for a paint event.
            QTest::mouseClick(ButtonFor(m_widget, mode), Qt::LeftButton);
            EXPECT_FALSE(m_widget.grab().isNull());
        }
        m_widget.setModel(nullptr);
        EXPECT_FALSE(m_widget.grab().isNull());
    }
    TEST_F(FolderWidgetTest, ThePathWithOtherSeparatorsIsNotPushedAgainAndAListenerMayCloseTheWidget)
    {
        // A path of the host's spelled with Windows separators names the same folder: it is not a new step.
        m_widget.setCurrentPath("assets/textures");
        QSignalSpy changed(&m_widget, &AssetBrowserFolderWidget::pathChanged);
        for (const char* same : { "assets\\textures", "assets/textures" })
        {
            m_widget.setCurrentPath(same);
            EXPECT_EQ(changed.count(), 0) << same;
            EXPECT_EQ(m_widget.currentPath(), "assets/textures") << same;
        }
        m_widget.setCurrentPath("assets/models");
        ASSERT_EQ(changed.count(), 1);
        auto* breadcrumbs = m_widget.findChild<VqQtComponents::BreadCrumbs*>();
        ASSERT_NE(breadcrumbs, nullptr);
        // The history now ends with assets/textures, assets/models. One step back has to land on
        // the former, spelled with forward slashes.
        ASSERT_TRUE(breadcrumbs->back());
        EXPECT_EQ(m_widget.currentPath(), "assets/textures") << "one step back, not onto a respelling";

        // A host that closes the browser when the folder changes deletes the widget from inside the report.
        QPointer<AssetBrowserFolderWidget> widget = new AssetBrowserFolderWidget(nullptr);
        widget->show();
        widget->setCurrentPath("a");
        // Connected after "a" is set, so the change to "a/b" is the one that deletes the widget.
        // The signal is sent from within setCurrentPath, which therefore returns into a destroyed
        // object and must not touch its members after reporting.
        QObject::connect(widget, &AssetBrowserFolderWidget::pathChanged, [&widget] { delete widget.data(); });
        widget->setCurrentPath("a/b");
        EXPECT_TRUE(widget.isNull());
    }
} // namespace
