/*
 * Checks that the proxy shows the list model's rows as closed containers, the search and the sort
 * indexes demand, and that an open outliner follows services that are replaced beneath it. In the
 * first fixture the proxy stands on a model of a small entity tree; tests change the shared fake
 * services or the search text, then call UpdateFilter before reading the rows. The later tests
 * build a whole outliner on temporary services, destroy those, publish the fixture's again and put
 * the same question once more.
 */
#include <Common/PoisonFreedMemory.h>
#include <Editor/OutlinerTestWorld.h>

#include <VqToolsFramework/UI/Outliner/EntityOutlinerItemDelegate.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSortFilterProxyModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerTreeView.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>

#include <QImage>
#include <QStandardItemModel>
#include <QPainter>

#include <functional>
#include <memory>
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
            // The world and its entities come first, so that the model finds them when it is
            // initialised.
            OutlinerWorld::SetUp();
            AddSampleTree();
            m_model = std::make_unique<EntityOutlinerListModel>();
            m_model->Initialize();
            m_proxy = std::make_unique<EntityOutlinerSortFilterProxyModel>();
            m_proxy->setSourceModel(m_model.get());
        }
        void TearDown() override
        {
            // Taken down in reverse: the proxy before its source model, and both before the world
            // they read from.
            m_proxy.reset();
            m_model.reset();
            OutlinerWorld::TearDown();
        }
        //! The names the proxy shows under the entity (0 for the root), in order.
        std::vector<std::string> Shown(VQ::u64 parent)
        {
            // Both 0 and an entity the proxy hides give an invalid index, which stands for the
            // root. Ask only about parents that are shown, or the top-level names come back
            // instead.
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
        // Changing the set of closed containers does not refilter by itself here; the rows are
        // read after this call.
        m_proxy->UpdateFilter();
        EXPECT_TRUE(Shown(1).empty());
        // The 2 are the direct children, Bravo and Charlie; Delta belongs to Charlie's own count.
        EXPECT_EQ(m_model->rowCount(m_model->GetIndexFromEntity(VQ::EntityId(1))), 2) << "the list model keeps the rows";
        EXPECT_EQ(Shown(0), (std::vector<std::string>{ "Alpha", "Echo" }));
        m_services.m_closed.clear();
        m_proxy->UpdateFilter();
        EXPECT_EQ(Shown(1), (std::vector<std::string>{ "Bravo", "Charlie" }));
    }

    TEST_F(OutlinerProxyTest, RowsTheSearchFiltersOutAreHidden)
    {
        // Only Delta matches, but its ancestors Alpha and Charlie must stay, or there would be no
        // path to it. Bravo and Echo go.
        m_model->SearchStringChanged("delta");
        m_proxy->UpdateFilter();
        EXPECT_EQ(Shown(0), std::vector<std::string>{ "Alpha" });
        EXPECT_EQ(Shown(1), std::vector<std::string>{ "Charlie" });
        EXPECT_EQ(Shown(3), std::vector<std::string>{ "Delta" });
    }

    TEST_F(OutlinerProxyTest, SiblingsFollowTheirSortIndexesAsNumbersWhateverSortIsAsked)
    {
        // 10 and 9 tell numbers from text: as numbers Charlie (9) comes before Bravo (10), while
        // as text "10" would come before "9".
        Fake(2).m_sortIndex = 10;
        Fake(3).m_sortIndex = 9;
        Fake(1).m_sortIndex = 2;
        Fake(4).m_sortIndex = 1;
        m_proxy->sort(EntityOutlinerListModel::ColumnName, Qt::DescendingOrder);
        // Names in descending order would give the same two lists as below, so these checks on
        // column and order are what shows that the request was overruled.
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
        // The other model is a local that goes before the proxy does, so it is detached first.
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
        // The cases run one after another on the same model and proxy, so each has to leave behind
        // a proxy with a living source.
        const Case cases[] = {
            { "the same source twice", [this] { m_proxy->setSourceModel(m_model.get()); }, { "Alpha", "Echo" } },
            { "the source destroyed first", [this] { m_model.reset(); }, {} },
            { "a new source after the old one went", [this]
                {
                    // The old model is destroyed while it is still the proxy's source; the new one
                    // is set only afterwards.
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
            // Without a source the proxy must report no rows, which is the empty list expected
            // when the model was destroyed first.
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
                // Shown maps through m_model, so in the last case this goes by way of the new
                // model.
                EXPECT_TRUE(Shown(1).empty());
                // Opened again, so that the next case starts with all containers open.
                m_services.m_closed.clear();
                m_proxy->UpdateFilter();
            }
            else
            {
                // The case that destroyed the model ends here with a fresh one, ready for the
                // next.
                m_model = std::make_unique<EntityOutlinerListModel>();
                m_model->Initialize();
                m_proxy->setSourceModel(m_model.get());
            }
        }
    }
} // namespace

namespace
{
    using VqToolsFramework::EntityOutlinerItemDelegate;

    //! The outliner's model, its proxy and a view painted by its delegate, built while the services are published.
    struct Outliner
    {
        Outliner()
        {
            m_model.Initialize();
            m_proxy.setSourceModel(&m_model);
            m_view.setModel(&m_proxy);
            m_view.setItemDelegate(&m_delegate);
            // A fixed size and a fully expanded tree make two pictures comparable byte for byte,
            // with the descendants in them.
            m_view.resize(240, 160);
            m_view.expandAll();
        }
        // The index belongs to the list model; a question to the proxy has to map it first.
        QModelIndex Row(VQ::u64 id) { return m_model.GetIndexFromEntity(VQ::EntityId(id)); }

        // Members are destroyed in reverse order, so the delegate goes before its view, the view
        // before the proxy and the proxy before the model.
        EntityOutlinerListModel m_model;
        EntityOutlinerSortFilterProxyModel m_proxy;
        VqToolsFramework::EntityOutlinerTreeView m_view;
        EntityOutlinerItemDelegate m_delegate{ &m_view };
    };

    //! 1 Alpha (2 Bravo, 3 Charlie (5 Delta)), 4 Echo
    class OutlinerServiceLifetimeTest : public VqTest::OutlinerWorld
    {
    protected:
        // No model is made here: the tests build their outliners themselves, at a moment when the
        // services they want are published.
        void SetUp() override
        {
            OutlinerWorld::SetUp();
            AddSampleTree();
        }
    };

    TEST_F(OutlinerServiceLifetimeTest, AnOutlinerBuiltBeforeItsServicesWereReplacedAsksTheCurrentOnes)
    {
        // The focus, read-only and container services belong to system components that may be deactivated and
        // activated again while the outliner stays open (the editor closing, a level reloaded).
        struct Case
        {
            const char* name;
            std::function<void(VqTest::OutlinerServices&)> arrange;
            // Answers are strings, so that row counts, flags and whole pictures can be compared in
            // the same way.
            std::function<std::string(Outliner&)> ask;
        };
        const Case cases[] = {
            { "the proxy filters by open containers", [](VqTest::OutlinerServices& s) { s.m_closed = { 1 }; },
                [](Outliner& o)
                {
                    // With Alpha closed the answer is "0", with the fixture's services "2", for
                    // Bravo and Charlie.
                    o.m_proxy.UpdateFilter();
                    return std::to_string(o.m_proxy.rowCount(o.m_proxy.mapFromSource(o.Row(1))));
                } },
            { "the model's flags follow the focus", [](VqTest::OutlinerServices& s) { s.m_outOfFocus = { 4 }; },
                [](Outliner& o) { return std::to_string(static_cast<int>(o.m_model.flags(o.Row(4)))); } },
            { "the model's flags follow read-only", [](VqTest::OutlinerServices& s) { s.m_readOnly = { 2 }; },
                [](Outliner& o) { return std::to_string(static_cast<int>(o.m_model.flags(o.Row(2)))); } },
            { "the delegate paints read-only rows", [](VqTest::OutlinerServices& s) { s.m_readOnly = { 1, 2, 3, 4, 5 }; },
                [](Outliner& o)
                {
                    const QImage picture = o.m_view.viewport()->grab().toImage();
                    return std::string(reinterpret_cast<const char*>(picture.constBits()), static_cast<size_t>(picture.sizeInBytes()));
                } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            // The reference answer comes from an outliner that is gone again before the services
            // change hands.
            const std::string current = [&] { Outliner fresh; return test.ask(fresh); }();

            // The fixture's services step back before the others are created, so the outliner
            // below is built while those are the published ones.
            m_services.Withdraw();
            auto former = std::make_unique<VqTest::OutlinerServices>();
            test.arrange(*former);
            Outliner outliner;
            // If both sets of services gave the same answer, the comparison at the end could not
            // tell which was asked.
            ASSERT_NE(test.ask(outliner), current) << "the former services are the ones asked while they are published";
            // The former services are destroyed while the outliner built on them lives on; a
            // pointer it had kept would now lead to freed memory.
            former.reset();
            m_services.Publish();

            const VqTest::ScopedFreedMemoryPoison poison;
            // The same outliner is asked again, not a new one, and must now answer as one built on
            // the fixture's services.
            EXPECT_EQ(test.ask(outliner), current);
        }
    }

    //! Draws its rows and their descendants' branches, and refuses renames and toggles.
    class MarkingHandler : public VqToolsFramework::EditorEntityUiHandlerBase
    {
    public:
        // Both refusals serve the case on flags: a model that asks this handler must give other
        // flags for the row than one that does not.
        bool CanToggleLockVisibility(VQ::EntityId) const override { return false; }
        bool CanRename(VQ::EntityId) const override { return false; }
        void PaintItemForeground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override
        {
            // Strong, distinct colours in the row, the descendants' background and the branches
            // make the picture differ from one painted without this handler.
            painter->fillRect(QRect(option.rect.topLeft(), QSize(4, 4)), Qt::magenta);
        }
        void PaintDescendantBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&, const QModelIndex&) const override
        {
            painter->fillRect(option.rect, Qt::cyan);
        }
        void PaintDescendantBranchBackground(QPainter* painter, const QTreeView*, const QRect& rect, const QModelIndex&, const QModelIndex&) const override
        {
            painter->fillRect(rect, Qt::yellow);
        }
    };

    TEST_F(OutlinerServiceLifetimeTest, AnOutlinerBuiltBeforeItsUiHandlerRegistryWasReplacedAsksTheCurrentOne)
    {
        using Registry = VqToolsFramework::Components::EditorEntityUiSystemComponent;
        struct Case
        {
            const char* name;
            std::function<std::string(Outliner&)> ask;
        };
        const Case cases[] = {
            { "the model's flags follow the handler", [](Outliner& o) { return std::to_string(static_cast<int>(o.m_model.flags(o.Row(2)))); } },
            { "the view paints through the handlers", [](Outliner& o)
                {
                    const QImage picture = o.m_view.viewport()->grab().toImage();
                    return std::string(reinterpret_cast<const char*>(picture.constBits()), static_cast<size_t>(picture.sizeInBytes()));
                } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            const std::string current = [&] { Outliner fresh; return test.ask(fresh); }();

            VQ::Interface<VqToolsFramework::EditorEntityUiInterface>::Unregister(&m_uiRegistry);
            auto former = std::make_unique<Registry>();
            auto handler = std::make_unique<MarkingHandler>();
            // Bravo (2) lies beneath Alpha (1): its flags depend on its own registration, and as
            // Alpha's descendant it also gives the handler a descendant to paint.
            ASSERT_TRUE(former->RegisterEntity(VQ::EntityId(1), handler->GetHandlerId()));
            ASSERT_TRUE(former->RegisterEntity(VQ::EntityId(2), handler->GetHandlerId()));
            Outliner outliner;
            ASSERT_NE(test.ask(outliner), current) << "the former registry is the one asked while it is published";
            // The handler goes first, then the registry that knew it, and only then is the
            // fixture's registry put back. The outliner, still alive, must not reach for either of
            // the two.
            handler.reset();
            former.reset();
            VQ::Interface<VqToolsFramework::EditorEntityUiInterface>::Register(&m_uiRegistry);

            const VqTest::ScopedFreedMemoryPoison poison;
            // Flags and picture must match the reference again, so nothing taken from the former
            // registry or its handler may linger in the model or the view.
            EXPECT_EQ(test.ask(outliner), current);
        }
    }
} // namespace
