#include <VqCore/Math/Crc.h>
#include <VqCore/Module/Environment.h>

#include "Common/RecordingTrace.h"

#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ;
    using VQ::Internal::EnvironmentVariableResult;

    // A value that counts how often it was built and destroyed. The difference of the two counters
    // is the number alive, which is how a second build or a double destruction shows up.
    struct Probe
    {
        explicit Probe(int value)
            : m_value(value)
        {
            ++s_constructed;
        }
        ~Probe() { ++s_destroyed; }
        int m_value;
        static inline int s_constructed = 0;
        static inline int s_destroyed = 0;
    };

    // The counters are static and would carry over from one test to the next, so they go back to
    // zero before each test of this fixture. Expected counts can then be written as absolute
    // numbers.
    class EnvironmentTest : public ::testing::Test
    {
    protected:
        void SetUp() override { Probe::s_constructed = Probe::s_destroyed = 0; }
    };

    // Upper and lower case give the same id, so the case of a name does not matter in a look-up. A
    // null name and an empty one both give 0 instead of being hashed.
    TEST(EnvironmentVariableNameToId, IsLowerCaseCrcOfTheName)
    {
        const char* name = "NameDictionaryInstance";
        EXPECT_EQ(VQ::Internal::EnvironmentVariableNameToId(name), VQ::Internal::EnvironmentVariableNameToId("namedictionaryinstance"));
        // The length comes from the mixed-case spelling, which works because lower-casing leaves
        // the number of characters unchanged.
        EXPECT_EQ(VQ::Internal::EnvironmentVariableNameToId(name), u32(Crc32("namedictionaryinstance", std::strlen(name), false)));
        EXPECT_EQ(VQ::Internal::EnvironmentVariableNameToId("OSAllocator"), u32(Crc32("osallocator", 11)));
        EXPECT_EQ(VQ::Internal::EnvironmentVariableNameToId(nullptr), 0u);
        EXPECT_EQ(VQ::Internal::EnvironmentVariableNameToId(""), 0u);
    }

    TEST_F(EnvironmentTest, HandlesShareOneValueUntilTheLastGoes)
    {
        // The id is worked out before the scope opens, since the table is asked about it again
        // once the handles have gone.
        const u32 id = VQ::Internal::EnvironmentVariableNameToId("EnvironmentTest.Shared");
        {
            EnvironmentVariable<Probe> first = Environment::CreateVariable<Probe>("EnvironmentTest.Shared", 7);
            ASSERT_TRUE(first.IsConstructed());
            EnvironmentVariable<Probe> again = Environment::CreateVariable<Probe>(id, 99); // found, not rebuilt
            EnvironmentVariable<Probe> found = Environment::FindVariable<Probe>("EnvironmentTest.Shared");
            EXPECT_EQ(Probe::s_constructed, 1);
            EXPECT_EQ(again->m_value, 7);
            found->m_value = 8;
            EXPECT_EQ(first->m_value, 8);
            // The copy is a use of its own, taken while the others still hold theirs. Resetting
            // the three earlier handles therefore leaves one use, and the value with the changed 8
            // stays alive until the scope ends.
            EnvironmentVariable<Probe> copy = first;
            first.Reset();
            again.Reset();
            found.Reset();
            EXPECT_EQ(Probe::s_destroyed, 0);
            EXPECT_EQ((*copy).m_value, 8);
        }
        EXPECT_EQ(Probe::s_destroyed, 1);
        EXPECT_EQ(VQ::Internal::GetVariable(id).m_result, EnvironmentVariableResult::NotFound);
        // With the last use gone the entry has left the table, so a look-up gives an invalid
        // handle, not a valid one on an unbuilt value.
        EXPECT_FALSE(Environment::FindVariable<Probe>(id).IsValid());

        // Creating it again builds a new value in a new holder.
        EnvironmentVariable<Probe> recreated = Environment::CreateVariable<Probe>(id, 3);
        // The counter runs on from the first value: one build inside the scope and one here make
        // 2. The 3 passed now is used, since nothing was found under the id.
        EXPECT_EQ(Probe::s_constructed, 2);
        EXPECT_EQ(recreated->m_value, 3);
    }

    TEST_F(EnvironmentTest, CreateWithoutConstructionLeavesTheValueUnbuilt)
    {
        const u32 id = VQ::Internal::EnvironmentVariableNameToId("EnvironmentTest.Lazy");
        // The first flag asks for construction and the second says whether the value may outlive
        // its creator's last handle. With construction off, the 1 is not used for a value, yet the
        // holder exists and the handle is valid.
        EnvironmentVariable<Probe> lazy = Environment::CreateVariableEx<Probe>(id, false, true, 1);
        ASSERT_TRUE(lazy.IsValid());
        EXPECT_FALSE(lazy.IsConstructed());
        // This creation finds the holder made above and builds the value in it with 5. The earlier
        // handle sees it too, because both point to the same holder.
        EnvironmentVariable<Probe> built = Environment::CreateVariableEx<Probe>(id, true, true, 5);
        EXPECT_TRUE(lazy.IsConstructed());
        EXPECT_EQ(lazy->m_value, 5);
    }

    // These two names have one CRC-32, so one id: the variable made first keeps it, and a handle of
    // another type or for the other name is never laid over its holder.
    constexpr const char* CollidingNumberName = "vqvar6969417";
    constexpr const char* CollidingTextName = "vqvar20602000";

    TEST_F(EnvironmentTest, ACollidingNameOfAnotherTypeGetsNoHandleInEitherOrder)
    {
        // Guards the premise: if the id calculation changed and the two names no longer collided,
        // the checks below would prove nothing.
        ASSERT_EQ(VQ::Internal::EnvironmentVariableNameToId(CollidingNumberName),
            VQ::Internal::EnvironmentVariableNameToId(CollidingTextName));
        // A hundred characters are too many for the usual small-string buffer, so the string owns
        // heap memory. Reading an int's holder as this string, or the reverse, would not go
        // unnoticed.
        const std::string text(100, 'x');
        for (const bool numberFirst : { true, false })
        {
            SCOPED_TRACE(numberFirst ? "number first" : "text first");
            // The recorder and both handles belong to one round. They go at the end of it, so the
            // second round starts with the id unused and an empty list of errors.
            VqTest::RecordingTrace trace;
            EnvironmentVariable<int> number;
            EnvironmentVariable<std::string> string;
            if (numberFirst)
            {
                number = Environment::CreateVariable<int>(CollidingNumberName, 7);
                string = Environment::CreateVariable<std::string>(CollidingTextName, text);
            }
            else
            {
                string = Environment::CreateVariable<std::string>(CollidingTextName, text);
                number = Environment::CreateVariable<int>(CollidingNumberName, 7);
            }
            // The winner is whoever came first: with the number first, the int handle is valid and
            // the string handle is not, and the other round turns this around.
            EXPECT_EQ(number.IsValid(), numberFirst);
            EXPECT_EQ(string.IsValid(), !numberFirst);
            // Whatever handle is given reads a value of its own type.
            if (number.IsValid())
            {
                EXPECT_EQ(*number, 7);
            }
            if (string.IsValid())
            {
                EXPECT_EQ(*string, text);
            }
            EXPECT_EQ(trace.Errors().size(), 1u) << "the refused create is reported";
        }
    }

    TEST_F(EnvironmentTest, AFindOfAnotherTypeOrAnotherNameUnderTheIdGetsNoHandle)
    {
        // Four requests below are refused, two for the wrong type and two for the wrong name, and
        // each adds one recorded error. That is where the 4 comes from.
        VqTest::RecordingTrace trace;
        const u32 id = VQ::Internal::EnvironmentVariableNameToId(CollidingNumberName);
        EnvironmentVariable<int> number = Environment::CreateVariable<int>(CollidingNumberName, 7);
        ASSERT_TRUE(number.IsConstructed());

        // A look-up by bare id carries no name to compare, so here it is the type alone that gives
        // the mismatch away. The same look-up as int succeeds further down.
        EXPECT_FALSE(Environment::FindVariable<std::string>(id).IsValid());
        EXPECT_FALSE(Environment::FindVariable<std::string>(CollidingNumberName).IsValid());
        EXPECT_FALSE(Environment::FindVariable<int>(CollidingTextName).IsValid()) << "same type, another name";
        EXPECT_FALSE(Environment::CreateVariable<int>(CollidingTextName, 8).IsValid()) << "same type, another name";
        EXPECT_EQ(trace.Errors().size(), 4u);

        // The variable itself is still found by its id and by its name in any case.
        EXPECT_EQ(*Environment::FindVariable<int>(id), 7);
        // The name check ignores case just as the id does, or this spelling would reach the right
        // entry and then be turned away.
        EXPECT_EQ(*Environment::FindVariable<int>("VQVAR6969417"), 7);
        EXPECT_EQ(*number, 7);
        // Successful look-ups report nothing, so the count stays at 4.
        EXPECT_EQ(trace.Errors().size(), 4u);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST_F(EnvironmentTest, OwnerThatCannotTransferRemovesTheVariableOnItsLastRelease)
    {
        VqTest::RecordingTrace trace;
        const u32 id = VQ::Internal::EnvironmentVariableNameToId("EnvironmentTest.Owned");
        // Construction is on and transfer is off: the value is tied to this module's handle and
        // goes with it, even if others still use the holder.
        EnvironmentVariable<Probe> owner = Environment::CreateVariableEx<Probe>(id, true, false, 4);
        // The table hands back an untyped pointer. The cast is valid only because the variable was
        // created as a Probe just above.
        auto* holder = static_cast<VQ::Internal::EnvironmentVariableHolder<Probe>*>(VQ::Internal::GetVariable(id).m_variable);
        ASSERT_NE(holder, nullptr);

        // Another module's handle: one more use, not counted in this module.
        holder->m_mutex.lock();
        // The count goes from 1 to 2 under the holder's own mutex. This extra use also keeps the
        // holder allocated after the owner lets go, which the reads through the raw pointer below
        // depend on.
        ++holder->m_useCount;
        holder->m_mutex.unlock();

        // Value and holder part ways here: the value is destroyed and the id leaves the table,
        // while the holder remains because one use is left.
        owner.Reset();
        EXPECT_EQ(Probe::s_destroyed, 1);
        EXPECT_EQ(VQ::Internal::GetVariable(id).m_result, EnvironmentVariableResult::NotFound);
        EXPECT_FALSE(holder->IsConstructed());

        {
            // A handle made straight from the leftover holder is valid, as it has a holder, but
            // not constructed, as the value is gone. Callers that need the value must ask for the
            // second.
            EnvironmentVariable<Probe> stale(holder);
            EXPECT_TRUE(stale.IsValid());
            EXPECT_FALSE(stale.IsConstructed());
            // Only the recorded assertion matters. The result is dropped, since there is no value
            // left to read.
            stale.Get();
            ASSERT_EQ(trace.Asserts().size(), 1u);
            EXPECT_EQ(trace.Asserts()[0], "You are using an invalid variable, the owner has removed it!");
        }
        // The stale handle added a use and gave it back, so only the one added by hand remains.
        EXPECT_EQ(holder->m_useCount, 1);

        // The other module lets go: the holder is freed, the value not destroyed twice.
        holder->m_mutex.lock();
        // Gives back the use added by hand. The mutex is locked before the call and not unlocked
        // after it, because the holder that contains the mutex is gone by then. Nothing may touch
        // the holder from here on.
        holder->UnregisterAndDestroy(&VQ::Internal::EnvironmentVariableHolder<Probe>::DestructDispatchNoLock, false);
        EXPECT_EQ(Probe::s_destroyed, 1);
        EXPECT_EQ(trace.Asserts().size(), 1u);
    }

    // The same steps as in the test before, but with transfer allowed: the remaining use keeps
    // value and table entry alive, and both go only when that use is given back.
    TEST_F(EnvironmentTest, TransferableValueOutlivesItsCreatorsLastHandle)
    {
        const u32 id = VQ::Internal::EnvironmentVariableNameToId("EnvironmentTest.Transferable");
        EnvironmentVariable<Probe> owner = Environment::CreateVariableEx<Probe>(id, true, true, 4);
        auto* holder = static_cast<VQ::Internal::EnvironmentVariableHolder<Probe>*>(VQ::Internal::GetVariable(id).m_variable);
        holder->m_mutex.lock();
        ++holder->m_useCount;
        holder->m_mutex.unlock();

        owner.Reset();
        EXPECT_EQ(Probe::s_destroyed, 0);
        // The entry must still be the same holder, not merely some holder under the id.
        EXPECT_EQ(VQ::Internal::GetVariable(id).m_variable, holder);

        holder->m_mutex.lock();
        // This was the last use, so the value is destroyed now and not when its creator let go.
        holder->UnregisterAndDestroy(&VQ::Internal::EnvironmentVariableHolder<Probe>::DestructDispatchNoLock, false);
        EXPECT_EQ(Probe::s_destroyed, 1);
        EXPECT_EQ(VQ::Internal::GetVariable(id).m_result, EnvironmentVariableResult::NotFound);
    }
    //! The environment of a host module that this process's environment attaches to.
    class ParentEnvironment final : public VQ::Internal::EnvironmentInterface
    {
    public:
        std::recursive_mutex& GetLock() override { return m_mutex; }
        // Stores the pointer and nothing more: no check for a cycle and no module counted at the
        // other end. Tests can therefore build any chain of hosts and leave the refusing to the
        // real environment.
        void AttachEnvironment(EnvironmentInterface* environment) override { m_attached = environment; }
        void DetachEnvironment() override { m_attached = nullptr; }
        EnvironmentInterface* GetAttachedEnvironment() const override { return m_attached; }
        // Looks only in this environment's own map. Going on to the attached environment is left
        // to GetVariable.
        void* FindVariable(u32 id) override
        {
            auto it = m_variables.find(id);
            return it != m_variables.end() ? it->second : nullptr;
        }
        // Creation always fails here, so a variable gets into this parent only by being put into
        // the map directly.
        VQ::Internal::EnvironmentVariableResultPair AddAndAllocateVariable(u32, std::size_t, std::size_t, std::recursive_mutex**) override
        {
            return { EnvironmentVariableResult::OutOfMemory, nullptr };
        }
        VQ::Internal::EnvironmentVariableResultPair RemoveVariable(u32) override { return { EnvironmentVariableResult::NotFound, nullptr }; }
        // Its own variables come first, then those of the environment it is attached to. Two
        // environments attached to each other would pass a missing id back and forth without end.
        VQ::Internal::EnvironmentVariableResultPair GetVariable(u32 id) override
        {
            void* holder = FindVariable(id);
            if (holder == nullptr && m_attached != nullptr)
            {
                return m_attached->GetVariable(id);
            }
            return { holder ? EnvironmentVariableResult::Found : EnvironmentVariableResult::NotFound, holder };
        }
        void AttachModule() override { ++m_modules; }
        void DetachModule() override { --m_modules; }
        // Hands out the process's allocator, the same one that the hand-made holder in the parent
        // test takes its memory from.
        Environment::AllocatorInterface* GetAllocator() override { return VQ::Internal::GetAllocator(); }
        // Does nothing, because these environments are locals or members and are destroyed with
        // their scope.
        void DeleteThis() override {}

        std::recursive_mutex m_mutex;
        // The map does not own its holders. Their lifetime follows their use count, as with any
        // other variable.
        std::unordered_map<u32, void*> m_variables;
        // Attached modules minus detached ones. A module counted twice shows as 2 and one let go
        // too often as -1.
        int m_modules = 0;
        EnvironmentInterface* m_attached = nullptr;
    };

    TEST_F(EnvironmentTest, AttachedParentIsSearchedAndCounted)
    {
        using Holder = VQ::Internal::EnvironmentVariableHolder<Probe>;
        const u32 id = VQ::Internal::EnvironmentVariableNameToId("EnvironmentTest.InParent");
        // The holder is built by hand in allocator memory, not as a local or with plain new,
        // because the last handle's release frees it.
        void* block = VQ::Internal::GetAllocator()->Allocate(sizeof(Holder), alignof(Holder));
        auto* holder = new (block) Holder(id, true);
        // Fills the holder before the parent is attached. This is the one construction that the
        // count at the end of the inner scope allows.
        holder->Construct(42);

        ParentEnvironment parent;
        parent.m_variables[id] = holder;
        VQ::Internal::EnvironmentInterface* process = Environment::GetInstance();
        process->AttachEnvironment(&parent);
        EXPECT_EQ(parent.m_modules, 1);
        EXPECT_EQ(process->GetAttachedEnvironment(), &parent);
        {
            EnvironmentVariable<Probe> found = Environment::FindVariable<Probe>(id);
            ASSERT_TRUE(found.IsConstructed());
            EXPECT_EQ(found->m_value, 42);
            // The parent's variable is found, so the 7 is ignored and the value stays 42.
            EnvironmentVariable<Probe> created = Environment::CreateVariable<Probe>(id, 7);
            EXPECT_EQ(created->m_value, 42) << "the parent's variable is shared, not shadowed";
            // Asks the process's own table only and finds nothing, which shows that 42 came from
            // the parent and that no local entry was added beside it.
            EXPECT_EQ(process->FindVariable(id), nullptr);
            EXPECT_EQ(Probe::s_constructed, 1);
        }
        // The handles went with the scope while the parent was still attached, and the last of
        // them destroyed the value.
        EXPECT_EQ(Probe::s_destroyed, 1);
        process->DetachEnvironment();
        EXPECT_EQ(parent.m_modules, 0);
        EXPECT_EQ(process->GetAttachedEnvironment(), nullptr);
    }

    //! A host environment this process's environment attaches to, let go again when it goes.
    struct AttachedParent
    {
        // This body runs before the member is destroyed, so the process's environment is not left
        // pointing at a dead parent. The comparison leaves an attachment to some other parent
        // alone.
        ~AttachedParent()
        {
            if (Environment::GetInstance()->GetAttachedEnvironment() == &m_parent)
            {
                Environment::GetInstance()->DetachEnvironment();
            }
        }
        ParentEnvironment m_parent;
    };

    // Attach and Detach in every order: the parent counts this module once while attached and not at all after,
    // however often either was called; attaching nothing changes nothing.
    TEST_F(EnvironmentTest, AttachAndDetachInEveryOrderCountTheModuleOnceOrNotAtAll)
    {
        VqTest::LifecycleCalls<AttachedParent> calls;
        calls.make = [] { return std::make_unique<AttachedParent>(); };
        // Success means being attached to this very parent, which is also true when it was
        // attached already.
        calls.start = [](AttachedParent& attached)
        {
            Environment::GetInstance()->AttachEnvironment(&attached.m_parent);
            return Environment::GetInstance()->GetAttachedEnvironment() == &attached.m_parent;
        };
        calls.stop = [](AttachedParent&) { Environment::GetInstance()->DetachEnvironment(); };
        // A text of everything that can be seen from outside, so that states can be compared. Once
        // attached it reads "1 modules counted, attached to this parent", and after detaching "0
        // modules counted, attached to none".
        calls.state = [](AttachedParent& attached)
        {
            const VQ::Internal::EnvironmentInterface* parent = Environment::GetInstance()->GetAttachedEnvironment();
            return std::to_string(attached.m_parent.m_modules) + " modules counted, attached to " +
                (parent == nullptr ? "none" : parent == &attached.m_parent ? "this parent" : "another");
        };
        // Attaching null leaves things as they were, so the answer depends on the state before:
        // false when nothing was attached, true when a parent still is.
        calls.failingStart = [](AttachedParent&)
        {
            Environment::GetInstance()->AttachEnvironment(nullptr);
            return Environment::GetInstance()->GetAttachedEnvironment() != nullptr;
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(Environment::GetInstance()->GetAttachedEnvironment(), nullptr);
    }

    // A module has one parent: attaching another lets the first go, and attaching the environment to itself would
    // make every look-up of a missing variable ask itself for good.
    TEST_F(EnvironmentTest, AnotherParentReplacesTheFirstAndTheEnvironmentNeverBecomesItsOwnParent)
    {
        VQ::Internal::EnvironmentInterface* process = Environment::GetInstance();
        const u32 missing = VQ::Internal::EnvironmentVariableNameToId("EnvironmentTest.Missing");
        ParentEnvironment first;
        ParentEnvironment second;
        process->AttachEnvironment(&first);
        // No detach comes in between: replacing the parent has to take the module off the first
        // one's count, from 1 to 0, and put it on the second's.
        process->AttachEnvironment(&second);
        EXPECT_EQ(first.m_modules, 0) << "the first parent still counts a module that left it";
        EXPECT_EQ(second.m_modules, 1);
        EXPECT_EQ(process->GetAttachedEnvironment(), &second);

        // Tried twice, here with a parent to keep and below with none. The outcome must be the
        // previous state both times.
        process->AttachEnvironment(process);
        EXPECT_EQ(process->GetAttachedEnvironment(), &second) << "attaching itself is refused and keeps the parent";
        // If the attachment to itself had been taken, this look-up would not return, so it tests
        // the same refusal from the side of behaviour.
        EXPECT_EQ(process->GetVariable(missing).m_result, EnvironmentVariableResult::NotFound);
        process->DetachEnvironment();
        EXPECT_EQ(second.m_modules, 0);

        process->AttachEnvironment(process);
        EXPECT_EQ(process->GetAttachedEnvironment(), nullptr);
        EXPECT_EQ(process->GetVariable(missing).m_result, EnvironmentVariableResult::NotFound);
        EXPECT_FALSE(Environment::FindVariable<Probe>(missing).IsValid());
        process->DetachEnvironment();
    }

    // Nor through a host that is itself attached to this environment, however long the chain: every
    // look-up of a missing variable would go round it until the stack overflows.
    TEST_F(EnvironmentTest, AnAttachmentThatWouldCloseACycleIsRefused)
    {
        VQ::Internal::EnvironmentInterface* process = Environment::GetInstance();
        const u32 missing = VQ::Internal::EnvironmentVariableNameToId("EnvironmentTest.Missing");
        ParentEnvironment nearHost;
        ParentEnvironment farHost;
        // Builds the chain farHost to nearHost to process. Attaching the process to nearHost would
        // close a ring of two, and attaching it to farHost a ring of three, so looking one step up
        // is not enough to notice the second.
        nearHost.AttachEnvironment(process);
        farHost.AttachEnvironment(&nearHost);
        struct DetachedAtEnd
        {
            // Also runs when the assertion below leaves the test early. Without it the process's
            // environment could stay attached to a host on this stack frame after the frame is
            // gone.
            ~DetachedAtEnd() { Environment::GetInstance()->DetachEnvironment(); }
        };
        for (ParentEnvironment* host : { &nearHost, &farHost })
        {
            const DetachedAtEnd detached;
            process->AttachEnvironment(host);
            ASSERT_EQ(process->GetAttachedEnvironment(), nullptr) << "an attachment closing a cycle was taken";
            // A refusal must come before the counting, or the host would hold a module that never
            // attached.
            EXPECT_EQ(host->m_modules, 0);
            EXPECT_EQ(process->GetVariable(missing).m_result, EnvironmentVariableResult::NotFound);
        }

        // Refused, it keeps the parent it had.
        ParentEnvironment kept;
        // This host is attached to nothing and closes no ring, so it is accepted and gives the
        // next, refused attempt something to keep.
        process->AttachEnvironment(&kept);
        process->AttachEnvironment(&farHost);
        EXPECT_EQ(process->GetAttachedEnvironment(), &kept);
        EXPECT_EQ(kept.m_modules, 1);
        process->DetachEnvironment();
    }
} // namespace

namespace
{
    // Singletons are looked up and let go from many threads (an interface found by a job
    // while the system that registered it shuts down): a look-up racing the last release
    // must either find the variable alive or not at all, never a holder being freed.
    TEST(EnvironmentThreads, LookUpsRacingTheLastReleaseNeverSeeAFreedHolder)
    {
        // The first of three neighbouring ids. They are used as plain numbers, so no name takes
        // part in these look-ups.
        const VQ::u32 firstId = VQ::Internal::EnvironmentVariableNameToId("EnvironmentThreads.Contested");
        std::atomic<int> wrongValues{ 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
        {
            // The counter is captured by reference, which holds because the threads are joined
            // before it goes out of scope. Failures are added up there and checked once
            // afterwards.
            threads.emplace_back([&wrongValues, firstId] {
                for (int i = 0; i < 20000; ++i)
                {
                    // Six threads take turns on three ids, so several of them are often at the
                    // same variable while another drops its last use. One id per thread would give
                    // no contest.
                    const VQ::u32 id = firstId + static_cast<VQ::u32>(i % 3);
                    // Both handles last for a single pass. The use count can reach zero thousands
                    // of times while other threads are creating or looking up the same id.
                    VQ::EnvironmentVariable<int> created = VQ::Environment::CreateVariable<int>(id, 42);
                    const VQ::EnvironmentVariable<int> found = VQ::Environment::FindVariable<int>(id);
                    // The created handle must hold 42 on every pass, as each thread passes the
                    // same number whoever builds the value. An empty result from the look-up is
                    // let through, but a wrong value is not.
                    if (!created.IsConstructed() || *created != 42 || (found.IsConstructed() && *found != 42))
                    {
                        wrongValues.fetch_add(1);
                    }
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(wrongValues.load(), 0);
        for (VQ::u32 offset = 0; offset < 3; ++offset)
        {
            // After the joins no handle is left, so an entry still in the table would mean a use
            // that was counted and never given back.
            EXPECT_EQ(VQ::Internal::GetVariable(firstId + offset).m_result, EnvironmentVariableResult::NotFound);
        }
    }
} // namespace

namespace
{
    // A value's constructor runs inside the creation of its variable. Code it calls may look the variable up or
    // create it again (a singleton whose members reach the singleton): that must neither wait for the creation
    // it runs in nor build the value a second time, and the handle it got must not free the holder under the
    // value being built.
    struct SelfAwareValue
    {
        static constexpr const char* Name = "EnvironmentTest.SelfAware";
        explicit SelfAwareValue(bool create)
        {
            ++s_constructed;
            // The inner creation passes false on. If the value were wrongly built a second time,
            // that build would only do a look-up, so the mistake would show as a count of 2 and
            // not as endless recursion.
            VQ::EnvironmentVariable<SelfAwareValue> self = create ? VQ::Environment::CreateVariable<SelfAwareValue>(Name, false)
                                                                  : VQ::Environment::FindVariable<SelfAwareValue>(Name);
            s_innerValid = self.IsValid();
            // The inner handle has a holder but no finished value, as this constructor is still
            // running. It is released on return, before the outer creation has its handle.
            s_innerConstructed = self.IsConstructed();
        }
        ~SelfAwareValue() { ++s_destroyed; }
        int m_marker = 7;
        static inline int s_constructed = 0;
        static inline int s_destroyed = 0;
        static inline bool s_innerValid = false;
        // This starts as true and s_innerValid as false, the opposite of what the test expects, so
        // the first round cannot pass unless the constructor has stored its findings.
        static inline bool s_innerConstructed = true;
    };

    TEST(EnvironmentReentrance, AValueWhoseConstructorReachesItsOwnVariableIsBuiltOnce)
    {
        for (const bool create : { false, true })
        {
            SelfAwareValue::s_constructed = SelfAwareValue::s_destroyed = 0;
            {
                // Waiting for a creation that is itself waiting would never end, hence the
                // deadline around each round.
                VqTest::Deadline deadline(create ? "a creation from inside the value's constructor" : "a look-up from inside the value's constructor");
                VQ::EnvironmentVariable<SelfAwareValue> variable = VQ::Environment::CreateVariable<SelfAwareValue>(SelfAwareValue::Name, create);
                ASSERT_TRUE(variable.IsConstructed()) << create;
                EXPECT_EQ(variable->m_marker, 7) << create;
                EXPECT_EQ(SelfAwareValue::s_constructed, 1) << create;
                EXPECT_TRUE(SelfAwareValue::s_innerValid) << create;
                EXPECT_FALSE(SelfAwareValue::s_innerConstructed) << create << ": the value was not built yet";
                // The handle taken inside the constructor has given back its use, and the outer
                // one is the only one left.
                EXPECT_TRUE(variable.IsSoleUse()) << create;
            }
            // One build and one destruction: the inner handle's release did not free the holder
            // early, and the outer one's did not come too late.
            EXPECT_EQ(SelfAwareValue::s_destroyed, 1) << create;
            EXPECT_EQ(VQ::Internal::GetVariable(VQ::Internal::EnvironmentVariableNameToId(SelfAwareValue::Name)).m_result,
                EnvironmentVariableResult::NotFound)
                << create;
        }
    }
} // namespace

namespace
{
    // One handle on a variable, created and released in every order. What a caller sees: whether the handle holds
    // the value, what a look-up of the name finds, and how many values are alive.
    struct OneHandle
    {
        static constexpr const char* Name = "EnvironmentTest.Lifecycle";
        VQ::EnvironmentVariable<Probe> m_handle;
    };

    TEST_F(EnvironmentTest, CreateAndReleaseInEveryOrderLeaveOneValueOrNone)
    {
        VqTest::LifecycleCalls<OneHandle> calls;
        calls.make = [] { return std::make_unique<OneHandle>(); };
        calls.start = [](OneHandle& one)
        {
            // The new handle is made before the old one is replaced, so a second start finds the
            // value still alive. It goes on with the same 7 and builds nothing.
            one.m_handle = VQ::Environment::CreateVariable<Probe>(OneHandle::Name, 7);
            return one.m_handle.IsConstructed();
        };
        calls.stop = [](OneHandle& one) { one.m_handle.Reset(); };
        // The look-up handle is a short-lived second use that ends when the text is returned. A
        // started object reads "handle 7, look-up 7, 1 alive", a stopped one "handle empty,
        // look-up empty, 0 alive".
        calls.state = [](OneHandle& one)
        {
            const VQ::EnvironmentVariable<Probe> found = VQ::Environment::FindVariable<Probe>(OneHandle::Name);
            return std::string("handle ") + (one.m_handle.IsConstructed() ? std::to_string(one.m_handle->m_value) : "empty") +
                ", look-up " + (found.IsConstructed() ? std::to_string(found->m_value) : "empty") + ", " +
                std::to_string(Probe::s_constructed - Probe::s_destroyed) + " alive";
        };
        // A create refused because another type holds the name; the blocker goes again, so the table is as fresh.
        calls.failingStart = [](OneHandle& one)
        {
            const u32 id = VQ::Internal::EnvironmentVariableNameToId(OneHandle::Name);
            EnvironmentVariableResult result = EnvironmentVariableResult::NotFound;
            // On a started object the blocker is the one refused, and the create finds the value it has.
            VQ::EnvironmentVariable<std::string> blocker =
                VQ::Internal::CreateVariableChecked<std::string>(id, OneHandle::Name, true, true, &result, "x");
            // The shared result now tells of this call, not of the blocker's. On a fresh object
            // the string sits under the id and the outcome is Mismatched, while on a started one
            // the Probe was there first and the outcome is Found.
            one.m_handle = VQ::Internal::CreateVariableChecked<Probe>(id, OneHandle::Name, true, true, &result, 7);
            EXPECT_EQ(result, blocker.IsValid() ? EnvironmentVariableResult::Mismatched : EnvironmentVariableResult::Found);
            // False on a fresh object and true on a started one. The blocker goes when this
            // returns, so a refused create leaves no entry behind.
            return one.m_handle.IsValid();
        };
        // Real use: a second handle found by name and dropped again.
        calls.use = [](OneHandle& one)
        {
            VQ::EnvironmentVariable<Probe> other = VQ::Environment::FindVariable<Probe>(OneHandle::Name);
            // The change goes through the second handle into the common value, so a 7 becomes 8
            // for the first handle as well.
            ++other->m_value;
            EXPECT_FALSE(one.m_handle.IsSoleUse());
        };
        VqTest::RunLifecycleMatrix(calls);
        // Compares the two totals over all the orders that were run, whatever number of values
        // they needed.
        EXPECT_EQ(Probe::s_constructed, Probe::s_destroyed) << "a value outlived every handle";
        EXPECT_EQ(VQ::Internal::GetVariable(VQ::Internal::EnvironmentVariableNameToId(OneHandle::Name)).m_result,
            EnvironmentVariableResult::NotFound);
    }

    // A value's constructor and destructor are code the environment calls out to while it creates or releases the
    // variable. From inside each: a look-up of the same variable, its creation again, and the release of another
    // variable's last handle. None may hang, build or free a value twice, or leave the table holding a freed value.
    struct ReachingValue
    {
        // Runs one chosen action from inside its constructor or its destructor. The counters move
        // before the action runs, so the action already sees this value as counted.
        static constexpr const char* Name = "EnvironmentTest.Reaching";
        static constexpr const char* OtherName = "EnvironmentTest.ReachingOther";
        explicit ReachingValue(int value)
            : m_value(value)
        {
            ++s_constructed;
            RunOnce(s_onConstruct);
        }
        ~ReachingValue()
        {
            ++s_destroyed;
            RunOnce(s_onDestroy);
        }
        static void RunOnce(std::function<void()>& action)
        {
            // The action is moved out before it is called. It may itself build or destroy another
            // value of this type, which comes back through here and must find nothing to run. The
            // local copy also keeps the function alive while it is running.
            std::function<void()> taken = std::exchange(action, nullptr);
            if (taken)
            {
                taken();
            }
        }
        int m_value;
        static inline int s_constructed = 0;
        static inline int s_destroyed = 0;
        static inline std::function<void()> s_onConstruct;
        static inline std::function<void()> s_onDestroy;
    };

    TEST_F(EnvironmentTest, AValuesConstructorAndDestructorMayReachTheEnvironment)
    {
        // One case: where the action runs, what it does and what must be seen afterwards. The
        // creation from the destructor has 2 builds, the outer value 1 and then a fresh one
        // holding 9. In the two release rows the second build is the other variable.
        struct Row
        {
            const char* name;
            bool inDestructor;
            enum { FindSelf, CreateSelf, ReleaseOther } action;
            int constructed; // values built over the row
            int innerValue; // what the inner handle read, -1 for none
        };
        const Row rows[] = {
            { "a look-up of itself from its destructor", true, Row::FindSelf, 1, -1 },
            { "a creation of itself from its destructor", true, Row::CreateSelf, 2, 9 },
            { "the release of another variable from its destructor", true, Row::ReleaseOther, 2, -1 },
            { "the release of another variable from its constructor", false, Row::ReleaseOther, 2, -1 },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            VqTest::Deadline deadline(row.name, std::chrono::seconds(60));
            ReachingValue::s_constructed = ReachingValue::s_destroyed = 0;
            int innerValue = -1;
            // Declared outside the outer handle's scope, so a variable created during the outer
            // value's destruction lives on and can be looked up afterwards.
            VQ::EnvironmentVariable<ReachingValue> inner;
            VQ::EnvironmentVariable<ReachingValue> other;
            if (row.action == Row::ReleaseOther)
            {
                // Made before an action is set. Otherwise this value's own constructor would use
                // up the action meant for the outer one.
                other = VQ::Environment::CreateVariable<ReachingValue>(ReachingValue::OtherName, 5);
                ASSERT_TRUE(other.IsConstructed());
            }
            std::function<void()> action = [&]
            {
                switch (row.action)
                {
                case Row::FindSelf: inner = VQ::Environment::FindVariable<ReachingValue>(ReachingValue::Name); break;
                case Row::CreateSelf: inner = VQ::Environment::CreateVariable<ReachingValue>(ReachingValue::Name, 9); break;
                case Row::ReleaseOther:
                    other.Reset();
                    EXPECT_EQ(VQ::Internal::GetVariable(VQ::Internal::EnvironmentVariableNameToId(ReachingValue::OtherName)).m_result,
                        EnvironmentVariableResult::NotFound);
                    break;
                }
                // Read while the outer value is still being built or destroyed. A look-up from the
                // destructor must give nothing here, not the value that is on its way out.
                innerValue = inner.IsConstructed() ? inner->m_value : -1;
            };
            (row.inDestructor ? ReachingValue::s_onDestroy : ReachingValue::s_onConstruct) = action;
            {
                // Construction runs the action in the last row, and leaving this scope runs it in
                // the others, since the handle is the only use of the outer value.
                VQ::EnvironmentVariable<ReachingValue> outer = VQ::Environment::CreateVariable<ReachingValue>(ReachingValue::Name, 1);
                ASSERT_TRUE(outer.IsConstructed());
                EXPECT_EQ(outer->m_value, 1);
            }
            // RunOnce empties whichever action it ran, so one that is still set was never reached.
            EXPECT_FALSE(ReachingValue::s_onConstruct || ReachingValue::s_onDestroy) << "the action did not run";
            EXPECT_EQ(innerValue, row.innerValue);
            // What the inner creation made is a variable of its own, found by name until its handle goes.
            const VQ::EnvironmentVariable<ReachingValue> found = VQ::Environment::FindVariable<ReachingValue>(ReachingValue::Name);
            EXPECT_EQ(found.IsConstructed() ? found->m_value : -1, row.innerValue);
            // From here the look-up handle is the only possible use. In the creation row it keeps
            // the 9 alive, so 2 were built and 1 destroyed; in the other rows it is empty and the
            // two numbers agree.
            inner.Reset();
            EXPECT_EQ(ReachingValue::s_constructed, row.constructed);
            EXPECT_EQ(ReachingValue::s_destroyed, row.constructed - (found.IsValid() ? 1 : 0));
            // The actions capture this round's locals by reference, so none may stay in the static
            // slots after the round ends.
            ReachingValue::s_onConstruct = ReachingValue::s_onDestroy = nullptr;
        }
        EXPECT_EQ(VQ::Internal::GetVariable(VQ::Internal::EnvironmentVariableNameToId(ReachingValue::Name)).m_result,
            EnvironmentVariableResult::NotFound);
    }
} // namespace

namespace
{
    // A value whose constructor throws (an allocation that fails, say) leaves no trace: the
    // environment's lock is free for other threads, and a later creation builds the value.
    struct ThrowingValue
    {
        // The member is set before the throw, but a constructor that throws leaves no object, so
        // no destructor runs for it.
        explicit ThrowingValue(int value)
            : m_value(value)
        {
            if (s_throw)
            {
                throw std::runtime_error("no room");
            }
        }
        int m_value;
        static inline bool s_throw = false;
    };

    TEST(EnvironmentFailure, AConstructorThatThrowsLeavesTheEnvironmentUsable)
    {
        const char* name = "ThrowingEnvironmentValue";
        VqTest::Deadline deadline("creations after a throwing constructor", std::chrono::seconds(30));
        // Held by this thread, so a construction that throws below finds the holder made, not built.
        const VQ::EnvironmentVariable<ThrowingValue> unbuilt = VQ::Environment::CreateVariableEx<ThrowingValue>(
            VQ::Internal::EnvironmentVariableNameToId(name), false, true, 0);
        // The throw can hit a holder made for this very creation or one that another handle
        // already keeps. The first has to disappear again and the second has to stay, unbuilt but
        // usable.
        for (const bool heldElsewhere : { false, true })
        {
            SCOPED_TRACE(heldElsewhere ? "the holder is held by another handle" : "the holder is new");
            const u32 id = VQ::Internal::EnvironmentVariableNameToId(heldElsewhere ? name : "ThrowingEnvironmentValueNew");
            ThrowingValue::s_throw = true;
            EXPECT_THROW(VQ::Environment::CreateVariable<ThrowingValue>(id, 1), std::runtime_error);
            // Switched off before the second thread starts, because its creation has to succeed.
            ThrowingValue::s_throw = false;

            bool lockFree = false;
            VQ::EnvironmentVariable<ThrowingValue> built;
            // The lock is recursive, so the thread that threw could take it again even if it had
            // never let go. Only another thread can tell whether it is free.
            std::thread other(
                [&]
                {
                    std::recursive_mutex& lock = VQ::Environment::GetInstance()->GetLock();
                    // A plain lock would hang if the lock had stayed behind. The attempt gives a
                    // result to check, and the creation, which would wait in the same way, is left
                    // out when it fails.
                    lockFree = lock.try_lock();
                    if (lockFree)
                    {
                        lock.unlock();
                        built = VQ::Environment::CreateVariable<ThrowingValue>(id, 2);
                    }
                });
            // The flag and the handle are plain variables written by the other thread, so they may
            // be read only after the join.
            other.join();
            ASSERT_TRUE(lockFree) << "the environment's lock stayed with the thread whose construction threw";
            ASSERT_TRUE(built.IsConstructed());
            // The value has to come from the second creation with its 2. Nothing of the failed
            // attempt with 1 may remain, whichever kind of holder it was.
            EXPECT_EQ(built->m_value, 2);
        }
    }
} // namespace
