/*
 * Checks reference counting, naming and device binding of RHI objects through small subclasses
 * that expose what the base class does to them. CountedObject writes its shutdowns, its deletion
 * and its name into a Lifetime owned by the test, so the outcome can still be read once the object
 * is gone. ReentrantNameObject calls back into itself from inside its naming hook. The last test
 * follows the use counts of two devices while one object moves from the first to the second.
 */
#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <Tests/Support/Deadline.h>

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/Object.h>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    // Has to outlive the objects that refer to it, since they still write to it from their
    // destructor; the tests declare it first for that reason. The counters are atomic because in
    // the concurrent test the last release may run on either thread.
    struct Lifetime
    {
        std::atomic<int> m_shutdowns{ 0 };
        std::atomic<int> m_deletes{ 0 };
        std::string m_nativeName;
    };

    class CountedObject final : public Object
    {
    public:
        explicit CountedObject(Lifetime& lifetime)
            : m_lifetime(lifetime)
        {
        }
        ~CountedObject() override { ++m_lifetime.m_deletes; }
        void Shutdown() override { ++m_lifetime.m_shutdowns; }

    private:
        // Copies the characters into a string, so the test can compare the name after the view has
        // ended.
        void SetNameInternal(std::string_view name) override { m_lifetime.m_nativeName = name; }

        Lifetime& m_lifetime;
    };

    TEST(RhiObject, LastReleaseShutsDownAndDeletesOnce)
    {
        Lifetime lifetime;
        {
            Ptr<Object> first(new CountedObject(lifetime));
            Ptr<Object> second = first;
            EXPECT_EQ(first->GetUseCount(), 2);
            first.reset();
            EXPECT_EQ(lifetime.m_deletes, 0);
        }
        EXPECT_EQ(lifetime.m_shutdowns, 1);
        EXPECT_EQ(lifetime.m_deletes, 1);
    }

    // A raw object starts at a count of 0, two add_ref calls make it 2, and each thread takes one
    // away. Just one of the two may see the count reach zero. A round where both or neither did
    // would move the totals off 2000.
    TEST(RhiObject, ConcurrentReleasesOfTheLastTwoReferencesDeleteOnce)
    {
        constexpr int Rounds = 2000;
        Lifetime lifetime;
        for (int round = 0; round < Rounds; ++round)
        {
            auto* object = new CountedObject(lifetime);
            object->add_ref();
            object->add_ref();
            // Holds each thread until the other has started too, so the two releases overlap.
            // Otherwise the first could be done before the second thread even runs.
            std::barrier start(2);
            auto releaser = [&] {
                start.arrive_and_wait();
                object->release();
            };
            std::thread a(releaser);
            std::thread b(releaser);
            a.join();
            b.join();
        }
        EXPECT_EQ(lifetime.m_shutdowns, Rounds);
        EXPECT_EQ(lifetime.m_deletes, Rounds);
    }

    TEST(RhiObject, ReleasingMoreThanTakenReportsAndDoesNotDeleteAgain)
    {
        VqTest::RecordingTrace trace;
        Lifetime lifetime;
        auto* object = new CountedObject(lifetime);

        // No reference was taken, so this takes the count from 0 to -1 and not from 1 to 0, the
        // step that deletes.
        object->release();
        EXPECT_TRUE(trace.Saw("Releasing an already released object"));
        EXPECT_EQ(lifetime.m_deletes, 0);
        EXPECT_EQ(object->GetUseCount(), -1);

        // A reference taken from a raw pointer to the dying object reports itself and still counts.
        object->add_ref();
        EXPECT_TRUE(trace.Saw("m_useCount is negative"));
        EXPECT_EQ(object->GetUseCount(), 0);
        // The count never fell from 1 to 0, so the object still exists and the test has to delete
        // it.
        delete object;
    }

    TEST(RhiObject, NameReachesTheNativeHook)
    {
        VqTest::NameDictionaryScope names;
        Lifetime lifetime;
        Ptr<Object> object(new CountedObject(lifetime));
        EXPECT_TRUE(object->GetName().IsEmpty());
        object->SetName(VQ::Name("Shadow Pool"));
        EXPECT_EQ(object->GetName().GetStringView(), "Shadow Pool");
        EXPECT_EQ(lifetime.m_nativeName, "Shadow Pool");
    }

    // A back end's naming hook that asks the object for its name, or gives it a corrected one.
    class ReentrantNameObject final : public Object
    {
    public:
        using Hook = std::function<void(ReentrantNameObject&, std::string_view)>;
        explicit ReentrantNameObject(Hook hook)
            : m_hook(std::move(hook))
        {
        }
        std::vector<std::string> m_seen;

    private:
        void SetNameInternal(std::string_view name) override { m_hook(*this, name); }

        Hook m_hook;
    };

    TEST(RhiObject, TheNameHookMayAskForTheNameAndRenameTheObject)
    {
        VqTest::NameDictionaryScope names;
        struct Case
        {
            const char* m_what;
            ReentrantNameObject::Hook m_hook;
            const char* m_finalName;
            std::vector<std::string> m_seen;
        };
        const Case cases[] = {
            { "asks for the name", [](ReentrantNameObject& object, std::string_view)
                { object.m_seen.emplace_back(object.GetName().GetStringView()); },
                "Shadow Pool", { "Shadow Pool" } },
            { "renames the object", [](ReentrantNameObject& object, std::string_view name)
                {
                    object.m_seen.emplace_back(name);
                    // Ends the recursion: SetName("Shadow Pool") runs the hook, whose own SetName
                    // runs it again with "Shadow Pool 0", and that name fails this test. The outer
                    // SetName must then leave the inner name in place.
                    if (name == "Shadow Pool")
                    {
                        object.SetName(VQ::Name("Shadow Pool 0"));
                    }
                },
                "Shadow Pool 0", { "Shadow Pool", "Shadow Pool 0" } },
        };
        for (const Case& test : cases)
        {
            // A SetName that held a lock while calling the hook could block on itself here, so the
            // call is given ten seconds.
            VqTest::Deadline deadline(std::string("SetName whose hook ") + test.m_what, std::chrono::seconds(10));
            Ptr<ReentrantNameObject> object(new ReentrantNameObject(test.m_hook));
            object->SetName(VQ::Name("Shadow Pool"));
            EXPECT_EQ(object->GetName().GetStringView(), test.m_finalName) << test.m_what;
            EXPECT_EQ(object->m_seen, test.m_seen) << test.m_what;
        }
    }

    class PlainDeviceObject final : public DeviceObject
    {
    };

    TEST(RhiDeviceObject, InitBindsOneDeviceAndShutdownDropsIt)
    {
        VqTest::Rhi::TestRhiEnvironment rhi(2);
        Device& first = rhi.Device(0);
        Device& second = rhi.Device(1);
        // The environment may hold references of its own, so the counts are compared with a
        // starting value and not with fixed numbers.
        const int32_t firstHeld = first.GetUseCount();

        Ptr<PlainDeviceObject> object(new PlainDeviceObject);
        EXPECT_FALSE(object->IsInitialized());
        object->Init(first);
        EXPECT_TRUE(object->IsInitialized());
        EXPECT_EQ(&object->GetDevice(), &first);
        EXPECT_EQ(first.GetUseCount(), firstHeld + 1);

        object->Init(second);
        EXPECT_EQ(&object->GetDevice(), &second);
        EXPECT_EQ(first.GetUseCount(), firstHeld);

        // Read after Init(second), so it already includes the object's reference and Shutdown has
        // to bring it down by one.
        const int32_t secondHeld = second.GetUseCount();
        object->Shutdown();
        EXPECT_FALSE(object->IsInitialized());
        EXPECT_EQ(second.GetUseCount(), secondHeld - 1);
    }
} // namespace
