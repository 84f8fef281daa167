/*
 * Checks in which order a reflection manager runs entry points on its contexts, and how a context
 * runs and undoes on-demand reflections for their owners. Entry points log to global lists, so
 * order, context and direction are compared in one step. Registering runs forward; unreflecting,
 * removing and clearing run backward with the context's removing flag set. Many tests change the
 * manager from inside a running entry point, where its walk must cope with the change. The
 * on-demand tests use a bare context: owners share a type's reflection, it runs when the queue is
 * executed, and the last owner to go undoes it.
 */
#include <VqCore/RTTI/ReflectionManager.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ReflectionManagerTests
{
    //! What each entry point saw: "<entry>:<context>" or "<entry>:<context>-" when removing.
    std::vector<std::string> g_calls;

    // The name labels the context in the log. The derived classes add nothing but a type id of
    // their own, which lets all three sit in one manager: it keeps one context per exact type, and
    // inheritance does not count as a duplicate.
    class NamedContext : public VQ::ReflectContext
    {
    public:
        VQ_RTTI(NamedContext, "{5E1A0E4D-0A47-4B39-8C0B-7E6F0B3C1A01}", VQ::ReflectContext)
        explicit NamedContext(std::string name)
            : m_name(std::move(name))
        {
        }
        std::string m_name;
    };
    class ContextB : public NamedContext
    {
    public:
        VQ_RTTI(ContextB, "{5E1A0E4D-0A47-4B39-8C0B-7E6F0B3C1A02}", NamedContext)
        using NamedContext::NamedContext;
    };
    class ContextC : public NamedContext
    {
    public:
        VQ_RTTI(ContextC, "{5E1A0E4D-0A47-4B39-8C0B-7E6F0B3C1A03}", NamedContext)
        using NamedContext::NamedContext;
    };

    void Record(const char* entry, VQ::ReflectContext* context)
    {
        // Valid because the managers in these tests are given nothing but NamedContext and classes
        // derived from it.
        auto* named = static_cast<NamedContext*>(context);
        g_calls.push_back(std::string(entry) + ":" + named->m_name + (context->IsRemovingReflection() ? "-" : ""));
    }
    void EntryOne(VQ::ReflectContext* context) { Record("e1", context); }
    void EntryTwo(VQ::ReflectContext* context) { Record("e2", context); }
    void EntryThree(VQ::ReflectContext* context) { Record("e3", context); }

    class ReflectionManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override { g_calls.clear(); }
        // Adds them in the order A, B, C, so a backward walk shows as C, B, A.
        void AddThreeContexts()
        {
            m_manager.AddReflectContext(std::make_unique<NamedContext>("A"));
            m_manager.AddReflectContext(std::make_unique<ContextB>("B"));
            m_manager.AddReflectContext(std::make_unique<ContextC>("C"));
        }
        VQ::ReflectionManager m_manager;
    };

    TEST_F(ReflectionManagerTest, EntryPointsRunOnContextsAddedLaterInRegistrationOrder)
    {
        m_manager.Reflect(&EntryOne);
        // A lambda can't be found again by its address, so it is registered under an id, which is
        // also what unreflects it.
        m_manager.Reflect(VQ::Uuid::CreateName("typed"), [](VQ::ReflectContext* c) { Record("t", c); });
        // Registering without a context runs nothing; the calls are made up for when one is added.
        EXPECT_TRUE(g_calls.empty());
        m_manager.AddReflectContext(std::make_unique<NamedContext>("A"));
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "e1:A", "t:A" }));
        ASSERT_NE(m_manager.GetReflectContext<NamedContext>(), nullptr);
        EXPECT_EQ(m_manager.GetReflectContext<NamedContext>()->m_name, "A");
        EXPECT_EQ(m_manager.GetReflectContext<ContextB>(), nullptr);
    }

    TEST_F(ReflectionManagerTest, UnreflectRunsFromLastContextToFirstWithRemovingFlag)
    {
        AddThreeContexts();
        m_manager.Reflect(&EntryOne);
        m_manager.Reflect(&EntryTwo);
        // Drops the forward calls made by registering, so the log below holds just the undo.
        g_calls.clear();
        m_manager.Unreflect(&EntryOne);
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "e1:C-", "e1:B-", "e1:A-" }));
        // The flag is set for the undo and taken back afterwards. Left on, later registrations on
        // this context would run as removals.
        EXPECT_FALSE(m_manager.GetReflectContext<NamedContext>()->IsRemovingReflection());
        g_calls.clear();
        m_manager.Unreflect(&EntryOne); // no longer registered
        EXPECT_TRUE(g_calls.empty());
    }

    TEST_F(ReflectionManagerTest, ClearUnreflectsEveryContextInReverseAndForgetsEntryPoints)
    {
        AddThreeContexts();
        m_manager.Reflect(&EntryOne);
        m_manager.Reflect(&EntryTwo);
        g_calls.clear();
        m_manager.Clear();
        // The outer walk is over contexts and the inner one over entry points, both last to first.
        // What was registered later is undone before what it may build on, and one context is
        // finished before the next begins.
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "e2:C-", "e1:C-", "e2:B-", "e1:B-", "e2:A-", "e1:A-" }));
        EXPECT_EQ(m_manager.GetReflectContext<NamedContext>(), nullptr);

        g_calls.clear();
        m_manager.Reflect(&EntryOne);
        m_manager.AddReflectContext(std::make_unique<NamedContext>("A"));
        // EntryTwo was forgotten as well and is not registered again, so it does not run on the
        // new context.
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "e1:A" }));
    }

    TEST_F(ReflectionManagerTest, DuplicatesAreIgnored)
    {
        m_manager.AddReflectContext(std::make_unique<NamedContext>("A"));
        auto second = std::make_unique<NamedContext>("A2");
        NamedContext* secondRaw = second.get();
        // Converted to the manager's pointer type beforehand. Passing the derived pointer would
        // convert it into a temporary, which would own the context and hide whether the manager
        // took it.
        VQStd::unique_ptr<VQ::ReflectContext> secondBase(std::move(second));
        m_manager.AddReflectContext(std::move(secondBase));
        // A refused context is not taken over, even though it was passed with std::move.
        EXPECT_EQ(secondBase.get(), secondRaw); // still owned by the caller
        EXPECT_EQ(m_manager.GetReflectContext<NamedContext>()->m_name, "A");

        m_manager.Reflect(&EntryOne);
        m_manager.Reflect(&EntryOne);
        const VQ::Uuid typed = VQ::Uuid::CreateName("typed");
        m_manager.Reflect(typed, [](VQ::ReflectContext* c) { Record("first", c); });
        // The id decides, not the callable: a different lambda under a known id is dropped, and
        // the first one stays in use for the undo as well.
        m_manager.Reflect(typed, [](VQ::ReflectContext* c) { Record("second", c); });
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "e1:A", "first:A" }));

        g_calls.clear();
        m_manager.RemoveReflectContext(ContextB::RTTI_Type()); // not present
        EXPECT_TRUE(g_calls.empty());
        m_manager.Unreflect(typed);
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "first:A-" }));
    }

    // Every context runs a typed entry point's callable, when it is registered, when a context is added and when
    // it is removed: an empty one would be called on each of them. It is refused, and the type id stays free.
    TEST_F(ReflectionManagerTest, ATypedEntryPointWithoutACallableIsRefused)
    {
        m_manager.AddReflectContext(std::make_unique<NamedContext>("A"));
        const VQ::Uuid typed = VQ::Uuid::CreateName("typed");
        {
            // Collects reports within this block, so the expected error can be counted.
            VqTest::RecordingTrace trace;
            m_manager.Reflect(typed, VQStd::function<void(VQ::ReflectContext*)>());
            m_manager.AddReflectContext(std::make_unique<ContextB>("B"));
            m_manager.RemoveReflectContext(ContextB::RTTI_Type());
            // One report in total, although a context is added and removed afterwards: nothing was
            // stored that those two steps could call.
            ASSERT_EQ(trace.Reports().size(), 1u);
            EXPECT_EQ(trace.Reports()[0].m_message, "Bad function call!");
        }
        EXPECT_TRUE(g_calls.empty());
        m_manager.Reflect(typed, [](VQ::ReflectContext* c) { Record("t", c); });
        // The refused call did not occupy the id, so a real callable can still take it and runs on
        // A at once.
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "t:A" }));
    }

    TEST_F(ReflectionManagerTest, RemoveReflectContextUnreflectsOnlyThatContext)
    {
        AddThreeContexts();
        m_manager.Reflect(&EntryOne);
        m_manager.Reflect(&EntryTwo);
        g_calls.clear();
        m_manager.RemoveReflectContext(ContextB::RTTI_Type());
        // The leaving context has its entry points undone last to first; A and C see nothing.
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "e2:B-", "e1:B-" }));
        EXPECT_EQ(m_manager.GetReflectContext<ContextB>(), nullptr);
        EXPECT_NE(m_manager.GetReflectContext<ContextC>(), nullptr);
    }

    // Lets a plain entry point function, which can't capture, reach the manager that is running
    // it.
    VQ::ReflectionManager* g_reentrantManager = nullptr;
    void EntryTwoReleasingEntryOne(VQ::ReflectContext* context)
    {
        Record("e2", context);
        // Acts on removal alone, so registering this entry point leaves EntryOne in place.
        if (context->IsRemovingReflection())
        {
            g_reentrantManager->Unreflect(&EntryOne);
        }
    }

    TEST_F(ReflectionManagerTest, EntryPointsMayUnreflectFromInsideTheirOwnCalls)
    {
        // A descriptor's reflection may release a descriptor, its own included, while the manager walks its
        // entry points or contexts: the walk goes on over what is still registered.
        m_manager.AddReflectContext(std::make_unique<NamedContext>("A"));
        m_manager.AddReflectContext(std::make_unique<ContextB>("B"));
        const VQ::Uuid self = VQ::Uuid::CreateName("self-releasing");
        std::string captured(64, 's'); // the callable owns memory, so running it after it was freed shows
        m_manager.Reflect(self,
            [this, self, captured](VQ::ReflectContext* context)
            {
                Record(captured.substr(0, 1).c_str(), context);
                // Without this check the undo, which runs the same callable, would try to
                // unreflect again.
                if (!context->IsRemovingReflection())
                {
                    m_manager.Unreflect(self);
                }
                // Reads the capture after the entry point has been unreflected, so the callable
                // must stay alive until its outermost call returns. The undo is nested in the
                // first call and finishes before it, hence two entries "ss" at the end of the log.
                g_calls.push_back(captured.substr(0, 2));
            });
        // Released on A, the first context of its registration: undone there only, as it never ran on B.
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "s:A", "s:A-", "ss", "ss" }));

        g_calls.clear();
        m_manager.Reflect(self, [](VQ::ReflectContext* context) { Record("again", context); });
        // The id is free again after the self-release, and the new callable reaches both contexts.
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "again:A", "again:B" }));

        g_calls.clear();
        g_reentrantManager = &m_manager;
        m_manager.Reflect(&EntryOne);
        m_manager.Reflect(&EntryTwoReleasingEntryOne);
        g_calls.clear();
        m_manager.Clear();
        // Clear starts on B with the last entry point, e2, which releases e1. That nested undo
        // covers B and then A at once. The walk goes on with "again" on B, and on A it finds e2
        // and "again" but no e1 left to undo.
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "e2:B-", "e1:B-", "e1:A-", "again:B-", "e2:A-", "again:A-" }));
        g_calls.clear();
        m_manager.Reflect(&EntryOne);
        m_manager.AddReflectContext(std::make_unique<NamedContext>("C"));
        // The entry points cleared above do not come back with a new context; just the one
        // registered since runs.
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "e1:C" }));
    }

    TEST(ReflectionManagerReentry, AContextAddedOrRemovedAgainFromInsideItsOwnWalkIsOneContext)
    {
        // An entry point acts once, on its first call for context B in the walk of the row.
        enum class Walk
        {
            AddingB,
            RemovingB,
            UnreflectingOnB,
        };
        using Action = std::function<void(VQ::ReflectionManager&)>;
        // Actions take the manager as a parameter because each row builds a new one. The name "B2"
        // tells the second context from the first.
        const Action addAnotherB = [](VQ::ReflectionManager& manager) { manager.AddReflectContext(std::make_unique<ContextB>("B2")); };
        const Action removeB = [](VQ::ReflectionManager& manager) { manager.RemoveReflectContext(VQ::VqTypeInfo<ContextB>::Uuid()); };
        const Action clear = [](VQ::ReflectionManager& manager) { manager.Clear(); };
        const Action unreflectE1 = [](VQ::ReflectionManager& manager) { manager.Unreflect(&EntryOne); };
        const Action unreflectE2 = [](VQ::ReflectionManager& manager) { manager.Unreflect(&EntryTwo); };
        const Action reflectE3 = [](VQ::ReflectionManager& manager) { manager.Reflect(&EntryThree); };
        const Action unreflectInner = [](VQ::ReflectionManager& manager) { manager.Unreflect(VQ::Uuid::CreateName("inner")); };
        // The log in a row starts with the walk itself. The acting entry point, "inner", is
        // registered between e1 and e2, so in either direction one neighbour has already run on B
        // and the other has not. For example, when e2 is unreflected while B is being added, it
        // has run on A alone: the log gets e2:A- and no entry for e2 on B.
        const struct
        {
            const char* name;
            Walk walk;
            Action action;
            std::vector<std::string> calls;
            // Whether a context of B's type is still in the manager after the walk.
            bool bRemains;
        } rows[] = {
            { "adding B, a second B", Walk::AddingB, addAnotherB, { "e1:B", "inner:B", "e2:B" }, true },
            // An entry point already run on the joining context is undone there as on every other one;
            // one that has not run there yet is not, and never runs there.
            { "adding B, e1 unreflected", Walk::AddingB, unreflectE1, { "e1:B", "inner:B", "e1:B-", "e1:A-", "e2:B" }, true },
            { "adding B, e2 unreflected", Walk::AddingB, unreflectE2, { "e1:B", "inner:B", "e2:A-" }, true },
            { "adding B, inner unreflects itself", Walk::AddingB, unreflectInner, { "e1:B", "inner:B", "inner:B-", "inner:A-", "e2:B" }, true },
            { "removing B, B again", Walk::RemovingB, removeB, { "e2:B-", "inner:B-", "e1:B-" }, false },
            // Undone once on the leaving context: not again when its walk already undid it, and by the
            // removal itself when the walk has yet to reach it.
            { "removing B, e2 unreflected", Walk::RemovingB, unreflectE2, { "e2:B-", "inner:B-", "e2:A-", "e1:B-" }, false },
            { "removing B, e1 unreflected", Walk::RemovingB, unreflectE1, { "e2:B-", "inner:B-", "e1:B-", "e1:A-" }, false },
            // An entry point registered meanwhile reaches the contexts that stay, not the leaving one.
            { "removing B, e3 reflected", Walk::RemovingB, reflectE3, { "e2:B-", "inner:B-", "e3:A", "e1:B-" }, false },
            { "adding B, e3 reflected", Walk::AddingB, reflectE3, { "e1:B", "inner:B", "e3:A", "e2:B", "e3:B" }, true },
            // Clear takes every other context; the entry points it forgets are not run on B afterwards.
            { "removing B, a clear", Walk::RemovingB, clear, { "e2:B-", "inner:B-", "e2:A-", "inner:A-", "e1:A-" }, false },
            { "unreflecting on B, B removed", Walk::UnreflectingOnB, removeB, { "inner:B-", "e2:B-", "e1:B-", "inner:A-" }, false },
        };
        // A new manager per row keeps one row's changes out of the next.
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.name);
            g_calls.clear();
            VQ::ReflectionManager manager;
            const VQ::Uuid inner = VQ::Uuid::CreateName("inner");
            // The entry point also runs during setup, before the walk under test. It may act only
            // once this is set.
            bool armed = false;
            bool acted = false;
            manager.Reflect(&EntryOne);
            manager.Reflect(inner,
                [&](VQ::ReflectContext* context)
                {
                    Record("inner", context);
                    // Acting once is needed because an action can bring the same entry point back
                    // on B, as unreflecting itself does.
                    if (armed && !acted && static_cast<NamedContext*>(context)->m_name == "B")
                    {
                        acted = true;
                        row.action(manager);
                    }
                });
            manager.Reflect(&EntryTwo);
            manager.AddReflectContext(std::make_unique<NamedContext>("A"));
            // The adding rows add B as the walk under test, so it must not be there yet.
            if (row.walk != Walk::AddingB)
            {
                manager.AddReflectContext(std::make_unique<ContextB>("B"));
            }
            // Setup has logged its own calls by now; the rows list what follows.
            g_calls.clear();
            armed = true;
            switch (row.walk)
            {
            case Walk::AddingB: manager.AddReflectContext(std::make_unique<ContextB>("B")); break;
            case Walk::RemovingB: manager.RemoveReflectContext(VQ::VqTypeInfo<ContextB>::Uuid()); break;
            case Walk::UnreflectingOnB: manager.Unreflect(inner); break;
            }
            // Guards against a row that passes without its action having run.
            EXPECT_TRUE(acted);
            EXPECT_EQ(g_calls, row.calls);
            ContextB* const b = manager.GetReflectContext<ContextB>();
            EXPECT_EQ(b != nullptr, row.bRemains);
            if (b)
            {
                EXPECT_EQ(b->m_name, "B") << "the context added first is the one kept";
                EXPECT_FALSE(b->IsRemovingReflection());
                // One removal must be enough. If a second context of the type had been kept as
                // well, the lookup below would find it.
                manager.RemoveReflectContext(VQ::VqTypeInfo<ContextB>::Uuid());
                EXPECT_EQ(manager.GetReflectContext<ContextB>(), nullptr) << "no second context of its type stayed behind";
            }
        }
    }

    // On-demand reflection: each call of the reflection function is recorded with the flag.
    std::vector<bool> g_onDemandCalls;
    // When set, the reflection function below mentions its own type through this owner while it
    // runs.
    VQ::OnDemandReflectionOwner* g_ownerAddingDuringReflection = nullptr;
    // The tests need just an id; no C++ type stands behind it.
    const VQ::Uuid kOnDemandType = VQ::Uuid::CreateName("OnDemandType");

    void ReflectOnDemandType(VQ::ReflectContext* context)
    {
        g_onDemandCalls.push_back(context->IsRemovingReflection());
        // Limited to the forward run, so undoing the type does not mention it again.
        if (g_ownerAddingDuringReflection && !context->IsRemovingReflection())
        {
            g_ownerAddingDuringReflection->AddReflectFunction(kOnDemandType, &ReflectOnDemandType);
        }
    }

    class OnDemandReflectionTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            g_onDemandCalls.clear();
            g_ownerAddingDuringReflection = nullptr;
        }
        // Owners undo their reflections on this context when they go, so it has to outlive them.
        // Owners that are locals of a test are gone before the fixture is destroyed.
        VQ::ReflectContext m_context;
    };

    TEST_F(OnDemandReflectionTest, SharedHolderRunsOnceAndIsUndoneByTheLastOwner)
    {
        auto first = std::make_unique<VQ::OnDemandReflectionOwner>(m_context);
        auto second = std::make_unique<VQ::OnDemandReflectionOwner>(m_context);
        first->AddReflectFunction(kOnDemandType, &ReflectOnDemandType);
        // The type is already known to the context, so the second owner gets a share of the same
        // reflection and nothing more is queued.
        second->AddReflectFunction(kOnDemandType, &ReflectOnDemandType);
        EXPECT_TRUE(m_context.IsOnDemandTypeReflected(kOnDemandType)); // queued only
        EXPECT_TRUE(g_onDemandCalls.empty());

        m_context.ExecuteQueuedOnDemandReflections();
        // The queue was emptied by the first run, so running it again calls nothing.
        m_context.ExecuteQueuedOnDemandReflections();
        EXPECT_EQ(g_onDemandCalls, (std::vector<bool>{ false }));

        first.reset();
        // One share is left, so the reflection stays.
        EXPECT_EQ(g_onDemandCalls.size(), 1u);
        second.reset();
        // The last share is gone: the function runs once more with the removing flag set, and the
        // context then forgets the type.
        EXPECT_EQ(g_onDemandCalls, (std::vector<bool>{ false, true }));
        EXPECT_FALSE(m_context.IsRemovingReflection());
        EXPECT_FALSE(m_context.IsOnDemandTypeReflected(kOnDemandType));
    }

    TEST_F(OnDemandReflectionTest, OwnerAddingTheTypeBeingReflectedGetsNoShare)
    {
        auto owner = std::make_unique<VQ::OnDemandReflectionOwner>(m_context);
        auto selfMentioning = std::make_unique<VQ::OnDemandReflectionOwner>(m_context);
        owner->AddReflectFunction(kOnDemandType, &ReflectOnDemandType);
        // Set after the type was queued, so the mention happens while the queue runs.
        g_ownerAddingDuringReflection = selfMentioning.get();
        m_context.ExecuteQueuedOnDemandReflections();
        selfMentioning.reset();
        // The mention from inside the type's own run neither ran it again nor undid it when the
        // mentioning owner went.
        EXPECT_EQ(g_onDemandCalls, (std::vector<bool>{ false }));
        EXPECT_TRUE(m_context.IsOnDemandTypeReflected(kOnDemandType));
        owner.reset();
        // The first owner alone holds the reflection, and releasing it brings the undo.
        EXPECT_EQ(g_onDemandCalls, (std::vector<bool>{ false, true }));
    }

    TEST_F(OnDemandReflectionTest, DeleterKeepsARemovingFlagThatWasAlreadySet)
    {
        auto owner = std::make_unique<VQ::OnDemandReflectionOwner>(m_context);
        owner->AddReflectFunction(kOnDemandType, &ReflectOnDemandType);
        m_context.ExecuteQueuedOnDemandReflections();
        // Set by the caller before the owner goes, as when the whole context is being taken down.
        m_context.EnableRemoveReflection();
        owner.reset();
        EXPECT_EQ(g_onDemandCalls, (std::vector<bool>{ false, true }));
        // The undo must put the flag back as it found it. Simply clearing it would turn the rest
        // of a surrounding removal into registration.
        EXPECT_TRUE(m_context.IsRemovingReflection());
    }

    VQ::OnDemandReflectionOwner* g_ownerAddingDuringRemoval = nullptr;
    void ReflectMentioningItselfOnRemoval(VQ::ReflectContext* context)
    {
        // Mentions the type on removal, at a moment when its last share is already being given up.
        if (context->IsRemovingReflection() && g_ownerAddingDuringRemoval)
        {
            g_ownerAddingDuringRemoval->AddReflectFunction(kOnDemandType, &ReflectMentioningItselfOnRemoval);
        }
    }

    TEST_F(OnDemandReflectionTest, MentionWhileTheLastShareIsReleasedAssertsAndAddsNothing)
    {
        VqTest::RecordingTrace trace;
        // Declared outside the block, so the mention made while the inner owner is destroyed still
        // has a living owner to go to.
        VQ::OnDemandReflectionOwner late(m_context);
        g_ownerAddingDuringRemoval = &late;
        {
            // The end of this block releases the last share, which runs the undo and, from inside
            // it, the mention.
            VQ::OnDemandReflectionOwner owner(m_context);
            owner.AddReflectFunction(kOnDemandType, &ReflectMentioningItselfOnRemoval);
            m_context.ExecuteQueuedOnDemandReflections();
        }
        // Cleared while the owner still exists, so the global is not left pointing at a destroyed
        // local.
        g_ownerAddingDuringRemoval = nullptr;
        EXPECT_TRUE(trace.HasAssert("is missing, despite being present in the reflect context"));
        // The mention must not bring back a type whose undo is under way.
        EXPECT_FALSE(m_context.IsOnDemandTypeReflected(kOnDemandType));
    }

    TEST_F(OnDemandReflectionTest, AnOwnerGoneBeforeTheQueueRunsLeavesNothingReflected)
    {
        // The type's reflection was only queued: it is taken off the queue with its last owner, rather than
        // run later for no owner (reflected for good, and reflected twice once the type is mentioned again).
        {
            // Goes before the queue is executed, so the type is queued but never run.
            VQ::OnDemandReflectionOwner owner(m_context);
            owner.AddReflectFunction(kOnDemandType, &ReflectOnDemandType);
        }
        EXPECT_FALSE(m_context.IsOnDemandTypeReflected(kOnDemandType));
        m_context.ExecuteQueuedOnDemandReflections();
        // Neither a run nor an undo: with no run there is nothing to take back.
        EXPECT_TRUE(g_onDemandCalls.empty());

        VQ::OnDemandReflectionOwner again(m_context);
        again.AddReflectFunction(kOnDemandType, &ReflectOnDemandType);
        m_context.ExecuteQueuedOnDemandReflections();
        // A single forward run shows that no leftover entry was queued beside the new one.
        EXPECT_EQ(g_onDemandCalls, (std::vector<bool>{ false }));
        EXPECT_FALSE(m_context.IsRemovingReflection());
    }

    // Two types queued together; the first one's reflection lets the second type's only owner go before
    // the second has run. What never ran is not undone.
    std::vector<std::string> g_pairCalls;
    // Global so that the first type's reflection function, which can't capture, can release it
    // while the queue runs.
    std::unique_ptr<VQ::OnDemandReflectionOwner> g_secondOwner;
    const VQ::Uuid kFirstType = VQ::Uuid::CreateName("FirstOnDemandType");
    const VQ::Uuid kSecondType = VQ::Uuid::CreateName("SecondOnDemandType");
    void ReflectFirstReleasingSecond(VQ::ReflectContext* context)
    {
        g_pairCalls.push_back(context->IsRemovingReflection() ? "first-" : "first");
        // Releases on the forward run alone; the undo of the first type leaves the second owner as
        // it is.
        if (!context->IsRemovingReflection())
        {
            // Takes the second type off the queue while that queue is being executed, so the loop
            // running it has to cope with entries that disappear.
            g_secondOwner.reset();
        }
    }
    void ReflectSecond(VQ::ReflectContext* context) { g_pairCalls.push_back(context->IsRemovingReflection() ? "second-" : "second"); }

    TEST_F(OnDemandReflectionTest, AQueuedTypeWhoseOwnerGoesWhileTheQueueRunsIsNeitherRunNorUndone)
    {
        g_pairCalls.clear();
        VQ::OnDemandReflectionOwner first(m_context);
        g_secondOwner = std::make_unique<VQ::OnDemandReflectionOwner>(m_context);
        // The order matters: the first type must be queued first, so that it runs while the second
        // is still waiting.
        first.AddReflectFunction(kFirstType, &ReflectFirstReleasingSecond);
        g_secondOwner->AddReflectFunction(kSecondType, &ReflectSecond);
        m_context.ExecuteQueuedOnDemandReflections();
        // Neither "second" nor "second-" may appear, since the type was never reflected.
        EXPECT_EQ(g_pairCalls, (std::vector<std::string>{ "first" }));
        EXPECT_FALSE(m_context.IsOnDemandTypeReflected(kSecondType));
        EXPECT_FALSE(m_context.IsRemovingReflection());

        // Mentioned again, it starts over as queued and runs once.
        VQ::OnDemandReflectionOwner again(m_context);
        again.AddReflectFunction(kSecondType, &ReflectSecond);
        m_context.ExecuteQueuedOnDemandReflections();
        // The first type still has its owner and was already run, so just the second one is added
        // to the log.
        EXPECT_EQ(g_pairCalls, (std::vector<std::string>{ "first", "second" }));
    }

    TEST_F(OnDemandReflectionTest, TypeMentionedAgainAfterRemovalIsQueuedAnew)
    {
        {
            VQ::OnDemandReflectionOwner owner(m_context);
            owner.AddReflectFunction(kOnDemandType, &ReflectOnDemandType);
            m_context.ExecuteQueuedOnDemandReflections();
        }
        // The first owner has run the type and undone it by now. A new mention must not count as a
        // share in the old reflection.
        VQ::OnDemandReflectionOwner again(m_context);
        again.AddReflectFunction(kOnDemandType, &ReflectOnDemandType);
        m_context.ExecuteQueuedOnDemandReflections();
        // Run, undone and run again: the removal left no trace that would keep the type from being
        // queued.
        EXPECT_EQ(g_onDemandCalls, (std::vector<bool>{ false, true, false }));
    }
} // namespace ReflectionManagerTests
namespace ReflectionManagerTests
{
    // An entry point registered while another is being undone registers on every context: on the
    // context whose undo is running it must not run as an undo too, which left it never reflected there.
    TEST_F(ReflectionManagerTest, AnEntryPointRegisteredFromInsideAnUnreflectRegistersEverywhere)
    {
        m_manager.AddReflectContext(std::make_unique<NamedContext>("A"));
        m_manager.AddReflectContext(std::make_unique<ContextB>("B"));
        // The undo visits both contexts, but the new entry point is to be registered on the first
        // visit alone.
        bool registered = false;
        m_manager.Reflect(VQ::Uuid::CreateName("leaving"),
            [&](VQ::ReflectContext* context)
            {
                Record("leaving", context);
                if (context->IsRemovingReflection() && !registered)
                {
                    registered = true;
                    m_manager.Reflect(&EntryOne);
                    // The nested registration has to run on B with the flag lowered, since it is
                    // no removal, and the flag must be up again when control comes back to this
                    // undo.
                    EXPECT_TRUE(context->IsRemovingReflection()) << "the undo running here goes on";
                }
            });
        g_calls.clear();
        m_manager.Unreflect(VQ::Uuid::CreateName("leaving"));
        // The nested calls come between the two undo steps: B is undone, e1 runs forward on A and
        // B, and then the undo moves on to A.
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "leaving:B-", "e1:A", "e1:B", "leaving:A-" }));
        for (const char* name : { "A", "B" })
        {
            // With the outer undo finished, no context may be left in the removing state.
            EXPECT_FALSE(m_manager.GetReflectContext(name[0] == 'A' ? VQ::VqTypeInfo<NamedContext>::Uuid() : VQ::VqTypeInfo<ContextB>::Uuid())
                             ->IsRemovingReflection())
                << name;
        }
    }

    // An entry point unreflected while it is still being registered is undone on the contexts it has run on,
    // and only there: undone on one it never reached, it would remove what other entry points put there.
    TEST_F(ReflectionManagerTest, AnEntryPointUnreflectedDuringItsRegistrationIsUndoneOnlyWhereItRan)
    {
        m_manager.AddReflectContext(std::make_unique<NamedContext>("A"));
        m_manager.AddReflectContext(std::make_unique<ContextB>("B"));
        m_manager.AddReflectContext(std::make_unique<ContextC>("C"));
        const VQ::Uuid id = VQ::Uuid::CreateName("short-lived");
        m_manager.Reflect(id,
            [&](VQ::ReflectContext* context)
            {
                Record("x", context);
                // B is the middle one of three: at this point A has been run, B is running and C
                // is still to come. The flag check keeps the undo on B from unreflecting again.
                if (static_cast<NamedContext*>(context)->m_name == "B" && !context->IsRemovingReflection())
                {
                    m_manager.Unreflect(id);
                }
            });
        // The undo goes back from B to A. C gets neither a forward call nor an undo, so the
        // registration stops there.
        EXPECT_EQ(g_calls, (std::vector<std::string>{ "x:A", "x:B", "x:B-", "x:A-" }));
    }
} // namespace ReflectionManagerTests
