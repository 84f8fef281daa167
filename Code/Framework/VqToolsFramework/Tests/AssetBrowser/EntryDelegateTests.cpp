#include "../Thumbnails/ThumbnailTestSupport.h"
#include "EntryTreeTestWorld.h"

#include <VqToolsFramework/AssetBrowser/Views/EntryDelegate.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using VqToolsFramework::Thumbnailer::SharedThumbnail;
    using VqToolsFramework::Thumbnailer::Thumbnail;

    class EntryDelegateTest : public VqTest::EditorTest
    {
    protected:
        EntryDelegateTest()
        {
            m_world.ScanFolder(1, "/p/assets");
            m_world.File(10, 1, "a.png");
            m_world.Source(10, 1, m_guid);
            m_world.Product(m_guid, 1, "pc/a.png.img");
            m_source = SourceAssetBrowserEntry::GetSourceByUuid(m_guid);
            m_product = m_source->GetChild(0);
            Add(m_source);
            Add(m_product);
            m_view.setModel(&m_model);
            m_view.setItemDelegate(&m_delegate);
            m_view.setHeaderHidden(true);
            m_view.setFocusPolicy(Qt::NoFocus);
            m_view.resize(300, 100);
            m_view.show();
            QApplication::processEvents();
        }
        void Add(const AssetBrowserEntry* entry)
        {
            auto* item = new QStandardItem();
            item->setData(QVariant::fromValue(entry), EntryDelegate::EntryRole);
            m_model.appendRow(item);
        }
        //! The first column of the row's middle line brighter than the grey background.
        int FirstTextColumn(int row)
        {
            const QRect rect = m_view.visualRect(m_model.index(row, 0));
            const QImage image = m_view.viewport()->grab().toImage();
            for (int x = rect.left(); x <= rect.right(); ++x)
            {
                for (int y = rect.top(); y <= rect.bottom(); ++y)
                {
                    if (qGray(image.pixel(x, y)) > 150)
                    {
                        return x - rect.left();
                    }
                }
            }
            return -1;
        }

        const VQ::Uuid m_guid = VQ::Uuid::CreateRandom();
        VqTest::RecordingTrace m_trace;
        VqTest::EntryTreeWorld m_world;
        const AssetBrowserEntry* m_source = nullptr;
        const AssetBrowserEntry* m_product = nullptr;
        QStandardItemModel m_model;
        EntryDelegate m_delegate;
        QTreeView m_view;
    };

    TEST_F(EntryDelegateTest, TopLevelRowsGetTheFlatGreyAndHeightsFitTheIcon)
    {
        const QRect rect = m_view.visualRect(m_model.index(0, 0));
        const QImage image = m_view.viewport()->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(rect.right() - 2, rect.center().y())), QColor(51, 51, 51));
        const int icon = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        QStyleOptionViewItem option;
        option.font = m_view.font();
        option.fontMetrics = QFontMetrics(option.font);
        EXPECT_GE(m_delegate.sizeHint(option, m_model.index(0, 0)).height(), icon);
    }

    TEST_F(EntryDelegateTest, WithBadgesOnlySourcesShowAPictureAndAFailedBadgeTakesNoRoom)
    {
        VqTest::FixedThumbnailer failed(SharedThumbnail(new VqTest::FixedThumbnail(nullptr, QPixmap(), Thumbnail::State::Failed)));
        m_delegate.SetShowSourceControlIcons(true);
        m_view.viewport()->update();
        const int icon = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        const int sourceText = FirstTextColumn(0);
        const int productText = FirstTextColumn(1);
        ASSERT_GE(sourceText, 0);
        ASSERT_GE(productText, 0);
        // Text starts 10 pixels after the picture's width (plus the glyph's own margin).
        EXPECT_GE(sourceText, 10);
        EXPECT_LT(sourceText, 10 + icon) << "the failed badge takes no width";
        EXPECT_EQ(productText - sourceText, icon) << "a product keeps the room of its missing picture";
    }

    TEST_F(EntryDelegateTest, FinishingARenameEmitsTheTextEvenWhenUnchanged)
    {
        QSignalSpy renamed(&m_delegate, &EntryDelegate::RenameEntry);
        m_model.item(0)->setText("a.png");
        m_view.edit(m_model.index(0, 0));
        auto* editor = m_view.findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_EQ(renamed.count(), 1);
        EXPECT_EQ(renamed.at(0).at(0).toString(), "a.png");
    }

    TEST_F(EntryDelegateTest, AnIndexWithoutEntryIsNotPaintedAtAll)
    {
        m_model.appendRow(new QStandardItem("plain"));
        QApplication::processEvents();
        const QRect rect = m_view.visualRect(m_model.index(2, 0));
        const QImage image = m_view.viewport()->grab().toImage();
        EXPECT_NE(QColor(image.pixel(rect.right() - 2, rect.center().y())), QColor(51, 51, 51));
    }
} // namespace
