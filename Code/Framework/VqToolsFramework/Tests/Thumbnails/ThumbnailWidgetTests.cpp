/*
 * Checks what the thumbnail widget paints and when it repaints, by answering its requests with a
 * fixed picture and reading back pixels, request counts or paint events. Setting a key makes the
 * widget follow that key's update signal, and each paint asks the thumbnailer for the picture
 * again. The repaint happens within the signal, so the counts are read straight after an emit. The
 * matrix test at the end runs the same rules through sequences of setting, replacing and clearing
 * the key.
 */
#include <VqToolsFramework/Thumbnails/ThumbnailWidget.h>

#include "ThumbnailTestSupport.h"

#include <Editor/EditorTestHost.h>
#include <Editor/EventWatch.h>
#include <Editor/ShowWidget.h>
#include <Support/LifecycleMatrix.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VqToolsFramework::Thumbnailer;

    class ThumbnailWidgetTest : public VqTest::EditorTest
    {
    protected:
        ThumbnailWidgetTest()
        {
            // The background is filled with a known white, so a pixel the widget leaves alone can
            // be told from the blue picture whatever the palette of the desktop.
            m_widget.setAutoFillBackground(true);
            QPalette palette = m_widget.palette();
            palette.setColor(QPalette::Window, Qt::white);
            m_widget.setPalette(palette);
            m_widget.resize(64, 64);
        }

        // Declared before the widget, so the widget is destroyed first and its requests have a
        // handler for as long as it lives.
        VqTest::FixedThumbnailer m_thumbnailer{ SharedThumbnail(
            new VqTest::FixedThumbnail(std::make_shared<ThumbnailKey>(), VqTest::FilledPixmap(32, 16, Qt::blue))) };
        ThumbnailWidget m_widget;
    };

    TEST_F(ThumbnailWidgetTest, PaintsTheKeysThumbnailScaledToFitAndCentred)
    {
        m_widget.SetThumbnailKey(std::make_shared<ThumbnailKey>());
        const QImage image = m_widget.grab().toImage();
        struct Case { QPoint point; QColor color; };
        // The 32x16 picture is doubled to 64x32 to fit the 64x64 widget, which leaves (64 - 32) /
        // 2 = 16 rows above and below. Blue therefore covers rows 16 to 47, and the cases test
        // both sides of each edge.
        for (const Case& c : { Case{ { 0, 15 }, Qt::white }, Case{ { 0, 16 }, Qt::blue }, Case{ { 63, 47 }, Qt::blue },
                               Case{ { 63, 48 }, Qt::white }, Case{ { 32, 32 }, Qt::blue } })
        {
            EXPECT_EQ(image.pixelColor(c.point), c.color) << c.point.x() << "," << c.point.y();
        }
        EXPECT_EQ(m_widget.heightForWidth(40), 40);
        EXPECT_EQ(m_widget.sizeHint(), QSize(64, 64));
    }

    TEST_F(ThumbnailWidgetTest, WithoutKeyOrThumbnailOnlyTheBackgroundIsPainted)
    {
        EXPECT_EQ(m_widget.grab().toImage().pixelColor(32, 32), QColor(Qt::white));
        m_thumbnailer.m_thumbnail.reset();
        m_widget.SetThumbnailKey(std::make_shared<ThumbnailKey>());
        EXPECT_EQ(m_widget.grab().toImage().pixelColor(32, 32), QColor(Qt::white)) << "a null thumbnail draws nothing";
    }

    TEST_F(ThumbnailWidgetTest, RepaintsForItsCurrentKeyOnly)
    {
        auto oldKey = std::make_shared<ThumbnailKey>();
        auto newKey = std::make_shared<ThumbnailKey>();
        m_widget.show();
        m_widget.SetThumbnailKey(oldKey);
        m_widget.SetThumbnailKey(newKey);
        // Paints still pending from showing the widget and setting two keys are handled here, so
        // that they cannot be counted as an answer to the signals below.
        QCoreApplication::processEvents();

        int before = m_thumbnailer.m_requests;
        emit oldKey->ThumbnailUpdated();
        EXPECT_EQ(m_thumbnailer.m_requests, before) << "the old key no longer repaints";
        emit newKey->ThumbnailUpdated();
        // Only an increase is expected, because the number of requests in one paint is not part of
        // the rule.
        EXPECT_GT(m_thumbnailer.m_requests, before);

        m_widget.ClearThumbnail();
        before = m_thumbnailer.m_requests;
        emit newKey->ThumbnailUpdated();
        EXPECT_EQ(m_thumbnailer.m_requests, before) << "a repaint without key asks nothing";
        EXPECT_EQ(m_widget.grab().toImage().pixelColor(32, 32), QColor(Qt::white));
    }
    //! A shown widget with a key of its own and a thumbnailer whose picture a test can change.
    struct KeyedWidget
    {
        KeyedWidget()
        {
            m_widget.resize(64, 64);
            m_widget.installEventFilter(&m_paintCounter);
            EXPECT_TRUE(VqTest::ShowExposed(m_widget));
        }

        //! Which key it shows, and how often one update of each key repaints it.
        std::string State()
        {
            const SharedThumbnailKey& shown = m_widget.GetThumbnailKey();
            std::string state = shown == m_key ? "its key" : shown == m_otherKey ? "the other key" : "no key";
            // Both keys are signalled whichever one is shown, so a connection left over from an
            // earlier key appears as a count other than 0. A widget that shows its own key and
            // repaints once yields "its key, 1, 0" before the fixed ending.
            for (const SharedThumbnailKey& key : { m_key, m_otherKey })
            {
                const int before = m_paints;
                emit key->ThumbnailUpdated();
                state += ", " + std::to_string(m_paints - before);
            }
            return state + " paints per update of its key and of the other";
        }

        SharedThumbnailKey m_key = std::make_shared<ThumbnailKey>();
        SharedThumbnailKey m_otherKey = std::make_shared<ThumbnailKey>();
        VqTest::FixedThumbnailer m_thumbnailer{ SharedThumbnail(new VqTest::FixedThumbnail(m_key, VqTest::FilledPixmap(8, 8, Qt::blue))) };
        int m_paints = 0;
        VqTest::OnEvent m_paintCounter{ QEvent::Paint, [this] { ++m_paints; } };
        // Declared last and so destroyed first: the event filter, the counter it raises and the
        // thumbnailer all outlive the widget that uses them.
        ThumbnailWidget m_widget;
    };

    TEST(ThumbnailWidgetMatrix, SettingAndClearingTheKeyHoldsInEveryOrder)
    {
        // There is no fixture here to bring up the application, and a QWidget cannot be built
        // without one.
        VqTest::EditorApplication();
        VqTest::LifecycleCalls<KeyedWidget> calls;
        calls.make = [] { return std::make_unique<KeyedWidget>(); };
        calls.start = [](KeyedWidget& keyed)
        {
            keyed.m_widget.SetThumbnailKey(keyed.m_key);
            return keyed.m_widget.GetThumbnailKey() == keyed.m_key;
        };
        calls.stop = [](KeyedWidget& keyed) { keyed.m_widget.ClearThumbnail(); };
        calls.state = [](KeyedWidget& keyed) { return keyed.State(); };
        // The widget is given another asset to show, as a browser's preview is when the selection moves.
        calls.use = [](KeyedWidget& keyed) { keyed.m_widget.SetThumbnailKey(keyed.m_otherKey); };
        VqTest::RunLifecycleMatrix(calls);
    }
} // namespace
