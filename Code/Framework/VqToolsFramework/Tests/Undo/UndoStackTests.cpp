#include <Editor/UndoTestHost.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::UndoSystem;
    using VqTest::BatchPoint;
    using VqTest::LoggingPoint;

    class CountingNotify : public IUndoNotify
    {
    public:
        void OnStackChanged() override { ++m_count; }
        int m_count = 0;
    };

    //! Plain-typed point that still does work: reports the base type.
    class PlainTypedPoint : public URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(PlainTypedPoint, VQ::SystemAllocator);
        PlainTypedPoint()
            : URSequencePoint(3)
        {
        }
        bool Changed() const override { return true; }
    };

    class UndoStackTest : public ::testing::Test
    {
    protected:
        LoggingPoint* Point(const char* name, URCommandID id = 0) { return new LoggingPoint(name, m_log, id); }

        std::vector<std::string> m_log;
        VqTest::RecordingTrace m_trace;
        CountingNotify m_notify;
    };

    TEST_F(UndoStackTest, UndoWalksChildrenBackwardsBeforeTheRootAndRedoIsItsMirror)
    {
        UndoStack stack(&m_notify);
        LoggingPoint* root = Point("R");
        LoggingPoint* a = Point("A");
        a->SetParent(root);
        Point("A1")->SetParent(a);
        Point("B")->SetParent(root);
        Point("C")->SetParent(root);
        stack.Post(root);

        EXPECT_EQ(stack.Undo(), nullptr);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "undo C", "undo B", "undo A1", "undo A", "undo R" }));
        m_log.clear();
        EXPECT_EQ(stack.Redo(), root);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "redo R", "redo A", "redo A1", "redo B", "redo C" }));
        EXPECT_EQ(m_notify.m_count, 3);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(UndoStackTest, PointsNamedForTheSceneEditorAreAnnouncedInsteadOfRun)
    {
        struct Case
        {
            const char* m_name;
            bool m_forwarded;
        };
        const Case cases[] = { { "USD_Move", true }, { "MyUSD_Edit", true }, { "usd_edit", false }, { "USD", false } };
        for (const Case& testCase : cases)
        {
            VqTest::UndoTestHost host;
            m_log.clear();
            LoggingPoint* root = Point(testCase.m_name);
            Point("child")->SetParent(root);
            root->RunUndo();
            root->RunRedo();
            if (testCase.m_forwarded)
            {
                const std::string name = testCase.m_name;
                EXPECT_EQ(host.m_forwarded, (std::vector<std::string>{ "undo " + name, "redo " + name })) << testCase.m_name;
                EXPECT_TRUE(m_log.empty()) << testCase.m_name;
            }
            else
            {
                EXPECT_TRUE(host.m_forwarded.empty()) << testCase.m_name;
                EXPECT_EQ(m_log.size(), 4u) << testCase.m_name;
            }
            delete root;
        }
    }

    TEST_F(UndoStackTest, ChildOfAForwardedParentIsAnnouncedUnderItsOwnNameButGrandchildrenRun)
    {
        VqTest::UndoTestHost host;
        LoggingPoint* root = Point("USD_Edit");
        LoggingPoint* child = Point("inner");
        child->SetParent(root);
        LoggingPoint* grandchild = Point("deep");
        grandchild->SetParent(child);
        child->RunUndo();
        grandchild->RunUndo();
        EXPECT_EQ(host.m_forwarded, (std::vector<std::string>{ "undo inner" }));
        EXPECT_EQ(m_log, (std::vector<std::string>{ "undo deep" }));
        delete root;
    }

    TEST_F(UndoStackTest, RootMarkedNeverPostedIsHandedBackAndNotKept)
    {
        UndoStack stack(&m_notify);
        stack.Post(Point("A"));
        stack.SetClean();
        m_notify.m_count = 0;
        LoggingPoint* skipped = Point("Undo USD_UNDO step");
        EXPECT_EQ(stack.Post(skipped), skipped);
        EXPECT_EQ(stack.GetRootCount(), 1u);
        EXPECT_EQ(stack.GetTopIndex(), 0);
        EXPECT_TRUE(stack.IsClean());
        EXPECT_EQ(m_notify.m_count, 0);
        delete skipped;
    }

    TEST_F(UndoStackTest, PostingAfterUndosDiscardsTheUndoneRootsAndTheirCleanState)
    {
        UndoStack stack(&m_notify);
        LoggingPoint* a = Point("A");
        stack.Post(a);
        stack.Post(Point("B"));
        stack.Post(Point("C"));
        stack.SetClean();
        stack.Undo();
        stack.Undo();
        m_log.clear();
        m_notify.m_count = 0;
        LoggingPoint* d = Point("D");
        stack.Post(d);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "~B", "~C" }));
        EXPECT_EQ(m_notify.m_count, 2);
        EXPECT_EQ(stack.GetRootCount(), 2u);
        EXPECT_EQ(stack.GetTopIndex(), 1);
        EXPECT_EQ(stack.GetTop(), d);
        EXPECT_STREQ(stack.GetUndoName(), "D");
        EXPECT_FALSE(stack.IsClean());
        stack.Undo();
        stack.Undo();
        EXPECT_FALSE(stack.IsClean()) << "the clean state was thrown away";
        EXPECT_STREQ(stack.GetRedoName(), "A");
        stack.SetClean();
        EXPECT_TRUE(stack.IsClean());
        EXPECT_EQ(a, stack.Redo());
    }

    TEST_F(UndoStackTest, ResetAndEmptyStacksAnswerWithNeutralValues)
    {
        UndoStack stack(5, &m_notify);
        EXPECT_EQ(stack.Undo(), nullptr);
        EXPECT_EQ(stack.Redo(), nullptr);
        EXPECT_EQ(m_notify.m_count, 0);
        stack.Post(Point("A"));
        stack.Post(Point("B"));
        stack.Undo();
        stack.Reset();
        EXPECT_EQ(m_log, (std::vector<std::string>{ "undo B", "~A", "~B" }));
        EXPECT_TRUE(stack.IsClean());
        EXPECT_FALSE(stack.CanUndo());
        EXPECT_FALSE(stack.CanRedo());
        EXPECT_STREQ(stack.GetUndoName(), "");
        EXPECT_STREQ(stack.GetRedoName(), "");
        EXPECT_EQ(stack.GetTop(), nullptr);
    }

    TEST_F(UndoStackTest, PopTopHandsTheNewestAppliedRootBackAndKeepsTheCleanIndex)
    {
        UndoStack stack(&m_notify);
        EXPECT_EQ(stack.PopTop(), nullptr);
        stack.Post(Point("A"));
        stack.SetClean();
        LoggingPoint* b = Point("B");
        stack.Post(b);
        stack.Post(Point("C"));
        stack.Undo();
        m_log.clear();
        EXPECT_EQ(stack.PopTop(), b);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "~C" }));
        EXPECT_TRUE(stack.IsClean());
        // The popped root is the caller's again and may be posted anew.
        EXPECT_EQ(stack.Post(b), b);
        EXPECT_EQ(stack.GetTopIndex(), 1);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());

        stack.Undo();
        stack.Undo();
        m_log.clear();
        EXPECT_EQ(stack.PopTop(), nullptr);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "~A", "~B" }));
        EXPECT_EQ(stack.GetRootCount(), 0u);
    }

    TEST_F(UndoStackTest, PostsOfOwnedPointsAreReportedAndRefused)
    {
        UndoStack stack(&m_notify);
        EXPECT_EQ(stack.Post(nullptr), nullptr);
        EXPECT_TRUE(m_trace.HasAssert("UndoStack Post(nullptr)"));

        LoggingPoint* root = Point("root");
        LoggingPoint* child = Point("child");
        child->SetParent(root);
        stack.Post(child);
        EXPECT_TRUE(m_trace.HasAssert("You may not add undo commands with parents to the undo stack."));
        stack.Post(root);
        stack.Post(root);
        EXPECT_TRUE(m_trace.HasAssert("The given command is posted to the Undo Queue already"));
        EXPECT_EQ(stack.GetRootCount(), 1u);
        // Destroying the stack destroys each point exactly once.
    }

    TEST_F(UndoStackTest, UndoFromInsideAnUndoIsReported)
    {
        class ReentrantNotify : public IUndoNotify
        {
        public:
            void OnStackChanged() override
            {
                if (m_stack && !m_done)
                {
                    m_done = true;
                    m_stack->Undo();
                }
            }
            UndoStack* m_stack = nullptr;
            bool m_done = false;
        } notify;
        UndoStack stack(&notify);
        stack.Post(Point("A"));
        stack.Post(Point("B"));
        notify.m_stack = &stack;
        stack.Undo();
        EXPECT_TRUE(m_trace.HasAssert("UndoStack operations are not reentrant"));
        EXPECT_EQ(stack.GetTopIndex(), -1);
    }

    TEST_F(UndoStackTest, FindMatchesNonZeroIdsOfTheTypeOrDerivedOnesAcrossUndoneRoots)
    {
        UndoStack stack(&m_notify);
        LoggingPoint* first = Point("first", 0);
        Point("zero", 0)->SetParent(first);
        LoggingPoint* seven = Point("seven", 7);
        seven->SetParent(first);
        stack.Post(first);
        LoggingPoint* later = Point("later", 7);
        stack.Post(later);
        stack.Undo();
        stack.Undo();

        EXPECT_EQ(stack.Find(0, LoggingPoint::RTTI_Type()), nullptr);
        EXPECT_EQ(stack.Find(7, LoggingPoint::RTTI_Type()), seven);
        EXPECT_EQ(stack.Find(7, URSequencePoint::RTTI_Type()), seven);
        EXPECT_EQ(stack.Find(7, VQ::Uuid::CreateName("other")), nullptr);
        EXPECT_EQ(later->Find(7, LoggingPoint::RTTI_Type()), later);
    }

    TEST_F(UndoStackTest, OnlyPointsOfAnotherKindMakeRealChildren)
    {
        BatchPoint batch("batch");
        EXPECT_FALSE(batch.HasRealChildren());
        auto* inner = new BatchPoint("inner");
        inner->SetParent(&batch);
        (new PlainTypedPoint())->SetParent(inner);
        EXPECT_FALSE(batch.HasRealChildren());
        Point("real")->SetParent(inner);
        EXPECT_TRUE(batch.HasRealChildren());
        EXPECT_STREQ(PlainTypedPoint().RTTI_GetTypeName(), "URSequencePoint");
    }

    TEST_F(UndoStackTest, TreeEditsKeepChildOrder)
    {
        LoggingPoint* root = Point("R");
        LoggingPoint* a = Point("A");
        a->SetParent(root);
        Point("A1")->SetParent(a);
        LoggingPoint* b = Point("B");
        b->SetParent(root);
        a->SetParent(root); // the same parent again moves A to the end

        std::vector<std::string> visited;
        root->ApplyToTree([&visited](URSequencePoint* point) { visited.push_back(point->GetName().c_str()); });
        EXPECT_EQ(visited, (std::vector<std::string>{ "R", "B", "A", "A1" }));

        LoggingPoint* other = Point("O");
        b->SetParent(other);
        EXPECT_EQ(root->GetChildren(), (VQStd::vector<URSequencePoint*>{ a }));
        EXPECT_EQ(b->GetParent(), other);
        root->RemoveChild(other); // not a child: nothing happens
        EXPECT_EQ(root->GetChildren().size(), 1u);
        EXPECT_EQ(URSequencePoint::RTTI_Type(), VQ::Uuid::CreateString("{D6A52DA5-DF44-43BE-B42C-B6E88BDF476A}"));
        const PlainTypedPoint unnamed;
        EXPECT_EQ(unnamed.GetName(), "Unknown Undo Command");
        EXPECT_EQ(unnamed.GetId(), 3u);
        delete other;
        delete root;
    }

    TEST(UndoPointOwnership, OnlyPointsWithoutAParentAreReleased)
    {
        std::vector<std::string> log;
        VqTest::BatchPoint batch("batch");
        auto* owned = new VqTest::LoggingPoint("owned", log);
        owned->SetParent(&batch);
        EXPECT_FALSE(VqToolsFramework::UndoSystem::ReleaseIfUnowned(owned));
        EXPECT_TRUE(VqToolsFramework::UndoSystem::ReleaseIfUnowned(new VqTest::LoggingPoint("orphan", log)));
        EXPECT_EQ(log, std::vector<std::string>{ "~orphan" });
        EXPECT_FALSE(VqToolsFramework::UndoSystem::ReleaseIfUnowned(nullptr));
    }
} // namespace
