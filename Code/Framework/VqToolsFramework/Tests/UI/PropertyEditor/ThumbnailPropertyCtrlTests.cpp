/*
 * Drives a ThumbnailPropertyCtrl inside a real window and checks which of its pictures and
 * previews are visible after each change of key, custom state, hover or arrow. The fixture builds
 * the window and control, and the tests change state through the control's setters, then read it
 * back through its child widgets. Hovering is simulated by sending enter and leave events straight
 * to the control, so the position of the real pointer is not part of the setup. The last test
 * hands a small wrapper around the control to a shared lifecycle runner, which exercises setting
 * and clearing the key.
 */
#include <VqToolsFramework/Thumbnails/ThumbnailWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ThumbnailPropertyCtrl.h>
#include <VqToolsFramework/UI/UICore/AspectRatioAwarePixmapWidget.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Support/LifecycleMatrix.h>
#include "../../Thumbnails/ThumbnailTestSupport.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework;

    // Every key is pictured red by the thumbnailer the fixture installs.
    using RedKey = Thumbnailer::ThumbnailKey;

    // The members are initialised before the constructor body runs, so the thumbnailer exists by
    // the time the control is created. They are destroyed in reverse, so the window and its
    // control go before the thumbnailer.
    class ThumbnailPropertyCtrlTest : public VqTest::EditorTest
    {
    protected:
        ThumbnailPropertyCtrlTest()
        {
            m_window = std::make_unique<QWidget>();
            auto* layout = new QHBoxLayout(m_window.get());
            // The margins leave room on screen for the preview, which opens to the left of the
            // control and above its top. With the window at the screen's origin, the control
            // starts at x 300 and a preview offset by -185 starts at x 115.
            layout->setContentsMargins(300, 100, 0, 0);
            // The window owns the control as its Qt parent, so m_control is a plain pointer that
            // is valid only while m_window lives.
            m_control = new ThumbnailPropertyCtrl(m_window.get());
            layout->addWidget(m_control);
            // The stretch takes the spare width, so the control stays next to the left margin.
            layout->addStretch();
            m_window->resize(500, 300);
            m_window->show();
        }

        // sendEvent delivers before it returns and does not take ownership, so the event can live
        // on the stack and a test can check the result on its next line.
        void Hover()
        {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(m_control, &enter);
        }

        void Leave()
        {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(m_control, &leave);
        }

        VqTest::FixedThumbnailer m_thumbnailer{ Thumbnailer::SharedThumbnail(
            new VqTest::FixedThumbnail(std::make_shared<Thumbnailer::ThumbnailKey>(), VqTest::FilledPixmap(8, 8, Qt::red))) };
        std::unique_ptr<QWidget> m_window;
        ThumbnailPropertyCtrl* m_control = nullptr;
    };

    TEST_F(ThumbnailPropertyCtrlTest, ExactlyOnePictureShowsForKeyAndCustomState)
    {
        ASSERT_TRUE(VqTest::ShowExposed(*m_window));
        EXPECT_EQ(m_control->size(), QSize(24, 24));
        EXPECT_TRUE(m_control->GetEmptyThumbnail()->isVisible());
        EXPECT_FALSE(m_control->GetEmptyThumbnail()->pixmap(Qt::ReturnByValue).isNull()) << "the empty-slot line is compiled in";

        auto key = std::make_shared<RedKey>();
        m_control->SetThumbnailKey(key);
        EXPECT_TRUE(m_control->GetThumbnail()->isVisible());
        EXPECT_FALSE(m_control->GetEmptyThumbnail()->isVisible());
        // The point lies in the middle of a 24 by 24 square, clear of any edge, and red can only
        // come from the fixture's pixmap.
        EXPECT_EQ(m_control->GetThumbnail()->grab().toImage().pixelColor(12, 12), QColor(Qt::red));

        m_control->SetCustomThumbnailEnabled(true);
        EXPECT_FALSE(m_control->GetThumbnail()->isVisible()) << "a custom picture wins over the key";
        EXPECT_TRUE(m_control->GetCustomThumbnail()->isVisible());
        // Custom state has to go first: while it is on it hides the key's picture, so the empty
        // slot could not be tied to ClearThumbnail alone.
        m_control->SetCustomThumbnailEnabled(false);
        m_control->ClearThumbnail();
        EXPECT_TRUE(m_control->GetEmptyThumbnail()->isVisible());
        EXPECT_FALSE(m_control->GetThumbnail()->isVisible());
    }

    TEST_F(ThumbnailPropertyCtrlTest, HoveringShowsTheMatchingPreviewBesideTheControl)
    {
        ASSERT_TRUE(VqTest::ShowExposed(*m_window));
        Hover();
        EXPECT_FALSE(m_control->GetEnlargedThumbnail()->isVisible());
        EXPECT_FALSE(m_control->GetEnlargedCustomThumbnail()->isVisible()) << "nothing to preview";
        Leave();

        m_control->SetThumbnailKey(std::make_shared<RedKey>());
        Hover();
        ASSERT_TRUE(m_control->GetEnlargedThumbnail()->isVisible());
        // The preview is a window of its own, so its position is in screen coordinates and the
        // control's corner must be mapped to them before comparing.
        const QPoint corner = m_control->mapToGlobal(QPoint(0, 0));
        // The preview is centred on a control 24 high, so its middle is at 12; a top edge at -78
        // is 90 above that, which makes it 180 high.
        EXPECT_EQ(m_control->GetEnlargedThumbnail()->pos(), corner + QPoint(-185, -78));
        Leave();
        EXPECT_FALSE(m_control->GetEnlargedThumbnail()->isVisible());

        QPixmap custom(4, 4);
        custom.fill(Qt::blue);
        m_control->SetCustomThumbnailPixmap(custom);
        // The key from the earlier step is still set, so both pictures are available and the hover
        // has to choose the custom one.
        m_control->SetCustomThumbnailEnabled(true);
        Hover();
        EXPECT_TRUE(m_control->GetEnlargedCustomThumbnail()->isVisible());
        EXPECT_FALSE(m_control->GetEnlargedThumbnail()->isVisible());
        Leave();
    }

    TEST_F(ThumbnailPropertyCtrlTest, APreviewAtTheScreensEdgeShowsWholeAndBesideTheControl)
    {
        // A property grid docked at the screen's left or top edge: the preview's usual place, left of the control
        // and centred on it, lies partly off the screen.
        m_window->layout()->setContentsMargins(0, 0, 0, 0);
        m_window->move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        ASSERT_TRUE(VqTest::ShowExposed(*m_window));
        m_control->SetThumbnailKey(std::make_shared<RedKey>());
        Hover();
        QWidget* preview = m_control->GetEnlargedThumbnail();
        ASSERT_TRUE(preview->isVisible());
        const QRect shown(preview->pos(), preview->size());
        const QRect control(m_control->mapToGlobal(QPoint(0, 0)), m_control->size());
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(shown));
        EXPECT_FALSE(shown.intersects(control)) << "a preview under the pointer would take the hover from the control";
        Leave();
    }

    // A group of the property grid folds up, or its panel closes, under the pointer: the control hides without
    // a leave, and its previews are windows of their own that nothing else would take away.
    TEST_F(ThumbnailPropertyCtrlTest, APreviewGoesWhenWhatHoldsTheControlHides)
    {
        // The two kinds of picture have separate preview widgets, so hiding is checked for each.
        for (const bool custom : { false, true })
        {
            SCOPED_TRACE(custom ? "custom picture" : "thumbnail");
            // The group is a child of the window but not in its layout, so it is placed by hand.
            // The control is its child and is shown and hidden with it.
            auto* group = new QWidget(m_window.get());
            auto* control = new ThumbnailPropertyCtrl(group);
            group->move(300, 100);
            group->resize(50, 30);
            group->show();
            control->SetThumbnailKey(std::make_shared<RedKey>());
            // The custom round sets no pixmap; the enabled state alone is enough to choose the
            // custom preview, even with a key set.
            control->SetCustomThumbnailEnabled(custom);
            // The cast gives both branches of the conditional one common pointer type.
            QWidget* preview = custom ? static_cast<QWidget*>(control->GetEnlargedCustomThumbnail()) : control->GetEnlargedThumbnail();
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(control, &enter);
            ASSERT_TRUE(preview->isVisible());

            group->hide();
            EXPECT_FALSE(preview->isVisible());
            group->show();
            EXPECT_FALSE(preview->isVisible()) << "shown again without the pointer over it";
            delete group;
        }
    }

    TEST_F(ThumbnailPropertyCtrlTest, TheArrowWidensTheControlAndOnlyAnEnabledControlReportsClicks)
    {
        ASSERT_TRUE(VqTest::ShowExposed(*m_window));
        m_control->ShowDropDownArrow(true);
        // The arrow adds 16 to the plain width of 24, and hiding it must give exactly that back.
        EXPECT_EQ(m_control->width(), 40);
        EXPECT_TRUE(m_control->GetDropDownArrow()->isVisible());
        m_control->ShowDropDownArrow(false);
        EXPECT_EQ(m_control->width(), 24);

        QSignalSpy clicked(m_control, &ThumbnailPropertyCtrl::clicked);
        // A press without a release is enough for the signal. The spy's count is cumulative, so
        // staying at 1 after the second press means the disabled control reported nothing.
        QTest::mousePress(m_control, Qt::LeftButton);
        EXPECT_EQ(clicked.count(), 1);
        m_control->setEnabled(false);
        QTest::mousePress(m_control, Qt::LeftButton);
        EXPECT_EQ(clicked.count(), 1);
    }
    //! A control of its own in the fixture's window, with the key it is given.
    struct KeyedControl
    {
        explicit KeyedControl(QWidget& window)
            : m_control(new ThumbnailPropertyCtrl(&window))
        {
            window.layout()->addWidget(m_control);
            // A child added to a window that is already visible is not shown at once by itself,
            // and the states compared later depend on visibility.
            m_control->show();
        }
        // Deleting the control also takes it out of the window's children and layout. The window
        // must outlive this object, or the control would already be deleted with it.
        ~KeyedControl() { delete m_control; }

        // Puts the visible state into one string, so two states can be compared and a mismatch can
        // be read. Keys are compared by pointer, and a key other than this object's own also reads
        // as "none".
        std::string State() const
        {
            const auto shown = [](const QWidget* widget) { return widget->isVisible() ? "shown" : "hidden"; };
            return std::string("picture ") + shown(m_control->GetThumbnail()) + ", empty slot " + shown(m_control->GetEmptyThumbnail()) +
                ", preview " + shown(m_control->GetEnlargedThumbnail()) + ", preview's key " +
                (m_control->GetEnlargedThumbnail()->GetThumbnailKey() == m_key ? "this one" : "none");
        }

        std::shared_ptr<RedKey> m_key = std::make_shared<RedKey>();
        ThumbnailPropertyCtrl* m_control;
    };

    TEST_F(ThumbnailPropertyCtrlTest, SettingAndClearingTheKeyHoldsInEveryOrderWithThePreviewShown)
    {
        ASSERT_TRUE(VqTest::ShowExposed(*m_window));
        VqTest::LifecycleCalls<KeyedControl> calls;
        calls.make = [this] { return std::make_unique<KeyedControl>(*m_window); };
        // The key is set again on each start, and the result tells whether its picture is visible
        // straight away.
        calls.start = [](KeyedControl& keyed)
        {
            keyed.m_control->SetThumbnailKey(keyed.m_key);
            return keyed.m_control->GetThumbnail()->isVisible();
        };
        calls.stop = [](KeyedControl& keyed) { keyed.m_control->ClearThumbnail(); };
        calls.state = [](const KeyedControl& keyed) { return keyed.State(); };
        // The pointer rests on the control and its preview opens.
        calls.use = [](KeyedControl& keyed)
        {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(keyed.m_control, &enter);
        };
        calls.launchWork = calls.use;
        VqTest::RunLifecycleMatrix(calls);
        // The search goes through all descendants, so a wrapper's control that outlived its
        // wrapper would raise the count above 1.
        EXPECT_EQ(m_window->findChildren<ThumbnailPropertyCtrl*>().size(), 1) << "only the fixture's control is left";
    }
} // namespace
