#include <Editor/OutlinerTestWorld.h>

#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSortFilterProxyModel.h>

#include <QStandardItemModel>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::EntityOutlinerListModel;
    using VqToolsFramework::EntityOutlinerSortFilterProxyModel;

    //! 1 Alpha (2 Bravo, 3 Charlie (5 Delta)), 4 Echo
    class OutlinerProxyTest : public VqTest::OutlinerWorld
    {
    protected:
        void SetUp() override
        {
            OutlinerWorld::SetUp();
            AddSampleTree();
            m_model = std::make_unique<EntityOutlinerListModel>();
            m_model->Initialize();
            m_proxy = std::make_unique<EntityOutlinerSortFilterProxyModel>();
            m_proxy->setSourceModel(m_model.get());
        }
        void TearDown() override
        {
            m_proxy.reset();
            m_model.reset();
            OutlinerWorld::TearDown();
        }
        //! The names the proxy shows under the entity (0 for the root), in order.
        std::vector<std::string> Shown(VQ::u64 parent)
        {
            const QModelIndex parentIndex = parent ? m_proxy->mapFromSource(m_model->GetIndexFromEntity(VQ::EntityId(parent))) : QModelIndex();
            std::vector<std::string> names;
            for (int row = 0; row < m_proxy->rowCount(parentIndex); ++row)
            {
                names.push_back(m_proxy->index(row, 0, parentIndex).data().toString().toStdString());
            }
            return names;
        }

        std::unique_ptr<EntityOutlinerListModel> m_model;
        std::unique_ptr<EntityOutlinerSortFilterProxyModel> m_proxy;
    };

    TEST_F(OutlinerProxyTest, AClosedContainerHidesItsContentUntilItOpens)
    {
        m_services.m_closed = { 1 };
        m_proxy->UpdateFilter();
        EXPECT_TRUE(Shown(1).empty());
        EXPECT_EQ(m_model->rowCount(m_model->GetIndexFromEntity(VQ::EntityId(1))), 2) << "the list model keeps the rows";
        EXPECT_EQ(Shown(0), (std::vector<std::string>{ "Alpha", "Echo" }));
        m_services.m_closed.clear();
        m_proxy->UpdateFilter();
        EXPECT_EQ(Shown(1), (std::vector<std::string>{ "Bravo", "Charlie" }));
    }

    TEST_F(OutlinerProxyTest, RowsTheSearchFiltersOutAreHidden)
    {
        m_model->SearchStringChanged("delta");
        m_proxy->UpdateFilter();
        EXPECT_EQ(Shown(0), std::vector<std::string>{ "Alpha" });
        EXPECT_EQ(Shown(1), std::vector<std::string>{ "Charlie" });
        EXPECT_EQ(Shown(3), std::vector<std::string>{ "Delta" });
    }

    TEST_F(OutlinerProxyTest, SiblingsFollowTheirSortIndexesAsNumbersWhateverSortIsAsked)
    {
        Fake(2).m_sortIndex = 10;
        Fake(3).m_sortIndex = 9;
        Fake(1).m_sortIndex = 2;
        Fake(4).m_sortIndex = 1;
        m_proxy->sort(EntityOutlinerListModel::ColumnName, Qt::DescendingOrder);
        EXPECT_EQ(m_proxy->sortColumn(), EntityOutlinerListModel::ColumnSortIndex);
        EXPECT_EQ(m_proxy->sortOrder(), Qt::AscendingOrder);
        EXPECT_EQ(Shown(0), (std::vector<std::string>{ "Echo", "Alpha" }));
        EXPECT_EQ(Shown(1), (std::vector<std::string>{ "Charlie", "Bravo" }));
    }

    TEST_F(OutlinerProxyTest, AnotherSourceModelIsReported)
    {
        QStandardItemModel other;
        m_proxy->setSourceModel(&other);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "EntityOutlinerContainerProxyModel requires an EntityOutlinerListModel as its source ." });
        m_proxy->setSourceModel(nullptr);
    }

    TEST_F(OutlinerProxyTest, SourcesSetAgainReplacedOrDestroyedFirstLeaveTheProxyShowingTheCurrentOne)
    {
        struct Case
        {
            const char* name;
            std::function<void()> steps;
            std::vector<std::string> shown;
        };
        const Case cases[] = {
            { "the same source twice", [this] { m_proxy->setSourceModel(m_model.get()); }, { "Alpha", "Echo" } },
            { "the source destroyed first", [this] { m_model.reset(); }, {} },
            { "a new source after the old one went", [this]
                {
                    m_model.reset();
                    m_model = std::make_unique<EntityOutlinerListModel>();
                    m_model->Initialize();
                    m_proxy->setSourceModel(m_model.get());
                },
                { "Alpha", "Echo" } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            test.steps();
            Turn(); // the list model's passes, if one is left to run them
            std::vector<std::string> names;
            for (int row = 0; row < m_proxy->rowCount(); ++row)
            {
                names.push_back(m_proxy->index(row, 0).data().toString().toStdString());
            }
            EXPECT_EQ(names, test.shown);
            EXPECT_TRUE(m_trace.Asserts().empty());
            if (m_model)
            {
                // Containers still hide their content through whichever source is shown.
                m_services.m_closed = { 1 };
                m_proxy->UpdateFilter();
                EXPECT_TRUE(Shown(1).empty());
                m_services.m_closed.clear();
                m_proxy->UpdateFilter();
            }
            else
            {
                m_model = std::make_unique<EntityOutlinerListModel>();
                m_model->Initialize();
                m_proxy->setSourceModel(m_model.get());
            }
        }
    }
} // namespace
