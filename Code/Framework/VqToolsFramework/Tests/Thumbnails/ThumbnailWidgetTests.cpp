#include <VqToolsFramework/Thumbnails/ThumbnailWidget.h>

#include "ThumbnailTestSupport.h"

#include <Editor/EditorTestHost.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::Thumbnailer;

    class ThumbnailWidgetTest : public VqTest::EditorTest
    {
    protected:
        ThumbnailWidgetTest()
        {
            m_widget.setAutoFillBackground(true);
            QPalette palette = m_widget.palette();
            palette.setColor(QPalette::Window, Qt::white);
            m_widget.setPalette(palette);
            m_widget.resize(64, 64);
        }

        VqTest::FixedThumbnailer m_thumbnailer{ SharedThumbnail(
            new VqTest::FixedThumbnail(std::make_shared<ThumbnailKey>(), VqTest::FilledPixmap(32, 16, Qt::blue))) };
        ThumbnailWidget m_widget;
    };

    TEST_F(ThumbnailWidgetTest, PaintsTheKeysThumbnailScaledToFitAndCentred)
    {
        m_widget.SetThumbnailKey(std::make_shared<ThumbnailKey>());
        const QImage image = m_widget.grab().toImage();
        struct Case { QPoint point; QColor color; };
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
        QCoreApplication::processEvents();

        int before = m_thumbnailer.m_requests;
        emit oldKey->ThumbnailUpdated();
        EXPECT_EQ(m_thumbnailer.m_requests, before) << "the old key no longer repaints";
        emit newKey->ThumbnailUpdated();
        EXPECT_GT(m_thumbnailer.m_requests, before);

        m_widget.ClearThumbnail();
        before = m_thumbnailer.m_requests;
        emit newKey->ThumbnailUpdated();
        EXPECT_EQ(m_thumbnailer.m_requests, before) << "a repaint without key asks nothing";
        EXPECT_EQ(m_widget.grab().toImage().pixelColor(32, 32), QColor(Qt::white));
    }
} // namespace
