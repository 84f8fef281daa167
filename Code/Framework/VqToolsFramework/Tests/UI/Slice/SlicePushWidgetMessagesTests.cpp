#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>
#include <VqToolsFramework/UI/UICore/ClickableLabel.h>

#include <Editor/EditorTestHost.h>

#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using namespace VqToolsFramework;

    //! The push dialog with its message areas reachable from the tests.
    class MessagesProbe : public SlicePushWidget
    {
    public:
        using SlicePushWidget::SlicePushWidget;
        using SlicePushWidget::AddStatusMessage;
        using SlicePushWidget::m_bottomLayout;
        using SlicePushWidget::m_conflictMessage;
        using SlicePushWidget::m_conflictWidget;
        using SlicePushWidget::m_entityToInvalidReferenceSlice;
        using SlicePushWidget::m_fieldTree;
        using SlicePushWidget::m_pushButton;
        using SlicePushWidget::m_warningFoldout;
        using SlicePushWidget::m_warningItemToFieldItem;
        using SlicePushWidget::m_warningTitle;
        using SlicePushWidget::m_warningTree;
        using SlicePushWidget::m_warningWidget;
    };

    class SlicePushWidgetMessagesTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_widget = std::make_unique<MessagesProbe>(SlicePushWidget::EntityIdList(), std::make_shared<SlicePushWidgetConfig>(), nullptr);
            m_widget->resize(800, 600);
            m_widget->show();
        }
        void TearDown() override { m_widget.reset(); }

        ClickableLabel* Link(const QString& text)
        {
            for (ClickableLabel* label : m_widget->findChildren<ClickableLabel*>())
            {
                if (label->text() == text)
                {
                    return label;
                }
            }
            return nullptr;
        }

        std::unique_ptr<MessagesProbe> m_widget;
    };

    TEST_F(SlicePushWidgetMessagesTest, WithoutWarningRowsTheWarningAreaIsHidden)
    {
        m_widget->m_entityToInvalidReferenceSlice[VQ::EntityId(1)] = nullptr;
        m_widget->FinalizeWarningLayout();
        EXPECT_FALSE(m_widget->m_warningWidget->isVisible());
    }

    TEST_F(SlicePushWidgetMessagesTest, TheWarningCountsMissingReferencesAndShowsAtMostFiveRows)
    {
        for (int i = 0; i < 7; ++i)
        {
            new QTreeWidgetItem(m_widget->m_warningTree, QStringList({ QString("level%1.slice").arg(i), "missing" }));
        }
        for (VQ::u64 id : { 1, 2, 3 })
        {
            m_widget->m_entityToInvalidReferenceSlice[VQ::EntityId(id)] = nullptr;
        }
        m_widget->FinalizeWarningLayout();
        EXPECT_TRUE(m_widget->m_warningWidget->isVisible());
        EXPECT_EQ(m_widget->m_warningTitle->text(),
            "3 missing reference(s). To update your references, click Cancel. To remove the missing references, click Save.");
        QTreeWidget* tree = m_widget->m_warningTree;
        const int row = tree->visualItemRect(tree->topLevelItem(0)).height();
        ASSERT_GT(row, 0);
        EXPECT_EQ(tree->maximumHeight(), tree->header()->sizeHint().height() + 6 + 5 * row);
        m_widget->OnToggleWarningClicked();
        EXPECT_EQ(tree->header()->height(), tree->header()->sizeHint().height()) << "the header shows at its size hint";
    }

    TEST_F(SlicePushWidgetMessagesTest, DetailsAndTheArrowBothToggleTheFoldout)
    {
        new QTreeWidgetItem(m_widget->m_warningTree, QStringList({ "level.slice", "missing" }));
        m_widget->FinalizeWarningLayout();
        ClickableLabel* details = Link("Details");
        ASSERT_NE(details, nullptr);
        EXPECT_FALSE(m_widget->m_warningFoldout->isVisible());
        QTest::mouseClick(details, Qt::LeftButton);
        EXPECT_TRUE(m_widget->m_warningFoldout->isVisible());
        QTest::mouseClick(details, Qt::LeftButton);
        EXPECT_FALSE(m_widget->m_warningFoldout->isVisible());
        m_widget->OnToggleWarningClicked();
        EXPECT_TRUE(m_widget->m_warningFoldout->isVisible());
    }

    TEST_F(SlicePushWidgetMessagesTest, ChoosingAWarningRowSelectsItsFieldRow)
    {
        auto* field = new FieldTreeItem(m_widget->m_fieldTree);
        field->setText(0, "Door");
        auto* warning = new QTreeWidgetItem(m_widget->m_warningTree, QStringList({ "door.slice", "missing" }));
        m_widget->m_warningItemToFieldItem[warning] = field;
        m_widget->FinalizeWarningLayout();
        m_widget->OnToggleWarningClicked();
        QTest::mouseClick(m_widget->m_warningTree->viewport(), Qt::LeftButton, {}, m_widget->m_warningTree->visualItemRect(warning).center());
        EXPECT_EQ(m_widget->m_fieldTree->currentItem(), field);
    }

    TEST_F(SlicePushWidgetMessagesTest, ACheckedConflictShowsTheRedBannerAndDisablesSaving)
    {
        auto* a = new FieldTreeItem(m_widget->m_fieldTree);
        auto* b = new FieldTreeItem(m_widget->m_fieldTree);
        a->m_conflicts = { b };
        b->m_conflicts = { a };
        a->setCheckState(0, Qt::Checked);
        b->setCheckState(0, Qt::Checked);
        m_widget->ShowConflictMessage();
        EXPECT_TRUE(m_widget->m_conflictWidget->isVisible());
        EXPECT_FALSE(m_widget->m_pushButton->isEnabled());
        const QList<QLabel*> message = m_widget->m_conflictWidget->findChildren<QLabel*>();
        bool found = false;
        for (QLabel* label : message)
        {
            found = found || label->text().startsWith("<font color=\"red\">1 conflict: </font>You can't save the same component");
        }
        EXPECT_TRUE(found);

        b->setCheckState(0, Qt::Unchecked);
        m_widget->ShowConflictMessage();
        EXPECT_FALSE(m_widget->m_conflictWidget->isVisible());
        EXPECT_TRUE(m_widget->m_pushButton->isEnabled());
    }

    TEST_F(SlicePushWidgetMessagesTest, TheRedBannerCountsTheConflictingPairs)
    {
        struct Case
        {
            int m_pairs;
            int m_checked; //!< pairs whose two rows are both checked
        };
        for (const Case c : { Case{ 1, 1 }, Case{ 2, 2 }, Case{ 3, 2 } })
        {
            m_widget->m_fieldTree->clear();
            for (int pair = 0; pair < c.m_pairs; ++pair)
            {
                auto* a = new FieldTreeItem(m_widget->m_fieldTree);
                auto* b = new FieldTreeItem(m_widget->m_fieldTree);
                a->m_conflicts = { b };
                b->m_conflicts = { a };
                a->setCheckState(0, Qt::Checked);
                b->setCheckState(0, pair < c.m_checked ? Qt::Checked : Qt::Unchecked);
            }
            m_widget->ShowConflictMessage();
            const QString expected = QString("<font color=\"red\">%1 conflict: </font>").arg(c.m_checked);
            EXPECT_TRUE(m_widget->m_conflictMessage->text().startsWith(expected)) << m_widget->m_conflictMessage->text().toStdString();
        }
    }

    TEST_F(SlicePushWidgetMessagesTest, StatusMessagesStandAboveTheButtonsInTheirOrder)
    {
        m_widget->AddStatusMessage(SlicePushWidget::StatusMessageType::Warning, "first");
        m_widget->AddStatusMessage(SlicePushWidget::StatusMessageType::Warning, "second");
        m_widget->DisplayStatusMessages();
        QVBoxLayout* bottom = m_widget->m_bottomLayout;
        ASSERT_EQ(bottom->count(), 3);
        for (int i = 0; i < 2; ++i)
        {
            QLayout* row = bottom->itemAt(i)->layout();
            ASSERT_NE(row, nullptr);
            auto* text = qobject_cast<QLabel*>(row->itemAt(1)->widget());
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), i == 0 ? "first" : "second");
            EXPECT_TRUE(text->wordWrap());
        }
        QWidget* first = bottom->itemAt(0)->layout()->itemAt(1)->widget();
        EXPECT_LT(first->mapTo(m_widget.get(), QPoint()).y(), m_widget->m_pushButton->mapTo(m_widget.get(), QPoint()).y());
    }
} // namespace
