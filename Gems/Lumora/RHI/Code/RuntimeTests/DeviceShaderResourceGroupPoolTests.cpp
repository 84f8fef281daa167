#include <Lumora/RHI/DeviceShaderResourceGroupPool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestShaderResourceGroup.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/StressDuration.h>
#include <Tests/Support/ThreadState.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    constexpr uint32_t ImageViewMask = 1u << 2;

    class SrgPoolTest : public ::testing::Test
    {
    protected:
        SrgPoolTest()
        {
            m_layout = ShaderResourceGroupLayout::Create();
            m_layout->SetBindingSlot(3);
            m_layout->AddShaderInput(ShaderInputImageDescriptor(
                VQ::Name("Albedo"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0, 0));
            EXPECT_TRUE(m_layout->Finalize());
            ShaderResourceGroupPoolDescriptor descriptor;
            descriptor.m_layout = m_layout;
            m_pool = DeviceShaderResourceGroupPool::CreateRHIShaderResourceGroupPool();
            EXPECT_EQ(m_pool->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
        }
        ~SrgPoolTest() override
        {
            for (auto& group : m_groups)
            {
                group->Shutdown();
            }
            m_pool->Shutdown();
        }

        TestDeviceShaderResourceGroup& NewGroup()
        {
            m_groups.emplace_back(new TestDeviceShaderResourceGroup(0));
            EXPECT_EQ(m_pool->InitGroup(*m_groups.back()), ResultCode::Success);
            return *m_groups.back();
        }

        struct ImageAndView
        {
            Ptr<TestDeviceImage> m_image;
            const DeviceImageView* m_view = nullptr;
        };

        ImageAndView MakeImageView()
        {
            ImageAndView made;
            made.m_image = new TestDeviceImage;
            ImageDescriptor descriptor;
            descriptor.m_bindFlags = ImageBindFlags::ShaderRead;
            made.m_image->SetDescriptor(descriptor);
            made.m_image->Init(m_rhi.Device(0));
            Ptr<DeviceResourceView> view = made.m_image->GetResourceView(ImageViewDescriptor());
            m_keep.push_back(view);
            made.m_view = static_cast<const DeviceImageView*>(view.get());
            return made;
        }

        DeviceShaderResourceGroupData DataWith(const DeviceImageView* view)
        {
            DeviceShaderResourceGroupData data(m_layout.get());
            EXPECT_TRUE(data.SetImageView(data.FindShaderInputImageIndex(VQ::Name("Albedo")), view));
            return data;
        }

        int CompileCalls(uint32_t mask) { return m_rhi.Log().Count("SrgPool0.CompileGroupInternal " + std::to_string(mask)); }

        void CompileQueued()
        {
            m_pool->CompileGroupsBegin();
            m_pool->CompileGroupsForInterval(Interval(0, m_pool->GetGroupsToCompileCount()));
            m_pool->CompileGroupsEnd();
        }

        TestRhiEnvironment m_rhi;
        Ptr<ShaderResourceGroupLayout> m_layout;
        Ptr<DeviceShaderResourceGroupPool> m_pool;
        std::vector<Ptr<TestDeviceShaderResourceGroup>> m_groups;
        std::vector<Ptr<DeviceResourceView>> m_keep;
    };

    TEST_F(SrgPoolTest, GroupsStartWithEmptyDataOfTheLayout)
    {
        TestDeviceShaderResourceGroup& group = NewGroup();
        EXPECT_EQ(group.GetBindingSlot(), 3u);
        EXPECT_EQ(group.GetData().GetLayout(), m_layout.get());
        EXPECT_TRUE(m_pool->HasImageGroup());
        EXPECT_FALSE(m_pool->HasBufferGroup());
        EXPECT_FALSE(m_pool->HasConstants());

        ValidationScope validation;
        VqTest::RecordingTrace trace;
        Ptr<DeviceShaderResourceGroupPool> withoutLayout = DeviceShaderResourceGroupPool::CreateRHIShaderResourceGroupPool();
        EXPECT_EQ(withoutLayout->Init(m_rhi.Device(0), ShaderResourceGroupPoolDescriptor()), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(),
            std::vector<std::string>{ "DeviceShaderResourceGroupPool: ShaderResourceGroupPoolDescriptor::m_layout must not be null." });
    }

    TEST_F(SrgPoolTest, ASecondInitOnALivePoolIsRefusedWithValidationOnOrOff)
    {
        ResourcePoolDatabase& database = m_rhi.Device(0).GetResourcePoolDatabase();
        const auto poolCount = [&database]()
        {
            size_t count = 0;
            database.ForEachPool([&count](DeviceResourcePool*) { ++count; });
            return count;
        };
        Ptr<ShaderResourceGroupLayout> other = ShaderResourceGroupLayout::Create();
        other->SetBindingSlot(5);
        EXPECT_TRUE(other->Finalize());
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            const size_t before = poolCount();
            Ptr<DeviceShaderResourceGroupPool> pool = DeviceShaderResourceGroupPool::CreateRHIShaderResourceGroupPool();
            ShaderResourceGroupPoolDescriptor descriptor;
            descriptor.m_layout = m_layout;
            ASSERT_EQ(pool->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
            descriptor.m_layout = other;
            VqTest::RecordingTrace trace;
            EXPECT_EQ(pool->Init(m_rhi.Device(0), descriptor), ResultCode::InvalidOperation);
            EXPECT_EQ(trace.Errors().size(), 1u);
            EXPECT_EQ(pool->GetLayout(), m_layout.get()) << "its groups keep the layout they were made for";
            EXPECT_EQ(poolCount(), before + 1) << "the device lists the pool once";
            pool->Shutdown();
            EXPECT_EQ(poolCount(), before) << "no pointer to the pool is left behind once it is shut down";
        }
    }

    // A device's pools are initialised with it and shut down with it, and a device lost and found goes round
    // again: each order leaves the pool listed by its device once, and a group compiled in one round is served
    // the same way in the next. A group still queued when its pool goes is let go of by the pool.
    TEST_F(SrgPoolTest, InitAndShutdownInEveryOrderListThePoolOnceAndServeItsGroupsAsNew)
    {
        struct Held
        {
            // Declared first, let go last: the group outlives its pool in every row.
            Ptr<TestDeviceShaderResourceGroup> m_group = new TestDeviceShaderResourceGroup(0);
            Ptr<DeviceShaderResourceGroupPool> m_pool = DeviceShaderResourceGroupPool::CreateRHIShaderResourceGroupPool();
        };
        ResourcePoolDatabase& database = m_rhi.Device(0).GetResourcePoolDatabase();
        const ImageAndView albedo = MakeImageView();
        const auto queue = [this, &albedo](Held& held)
        {
            ASSERT_EQ(held.m_pool->InitGroup(*held.m_group), ResultCode::Success);
            held.m_pool->QueueForCompile(*held.m_group, DataWith(albedo.m_view));
            EXPECT_TRUE(held.m_group->IsQueuedForCompile());
        };
        VqTest::LifecycleCalls<Held> calls;
        calls.make = [] { return std::make_unique<Held>(); };
        calls.start = [this](Held& held)
        {
            ShaderResourceGroupPoolDescriptor descriptor;
            descriptor.m_layout = m_layout;
            return held.m_pool->Init(m_rhi.Device(0), descriptor) == ResultCode::Success;
        };
        calls.stop = [](Held& held) { held.m_pool->Shutdown(); };
        calls.state = [&database](Held& held)
        {
            size_t listed = 0;
            database.ForEachPool([&listed, &held](DeviceResourcePool* pool) { listed += pool == held.m_pool.get() ? 1 : 0; });
            return "pool=" + std::to_string(held.m_pool->IsInitialized()) + " listed=" + std::to_string(listed) +
                " group=" + std::to_string(held.m_group->IsInitialized()) + " queued=" + std::to_string(held.m_group->IsQueuedForCompile()) +
                " albedo=" + std::to_string(held.m_group->GetData().GetImageGroup().empty() ? 0 : bool(held.m_group->GetData().GetImageGroup()[0]));
        };
        calls.use = [this, queue](Held& held)
        {
            const int before = CompileCalls(ImageViewMask);
            queue(held);
            held.m_pool->CompileGroupsBegin();
            held.m_pool->CompileGroupsForInterval(Interval(0, held.m_pool->GetGroupsToCompileCount()));
            held.m_pool->CompileGroupsEnd();
            EXPECT_EQ(CompileCalls(ImageViewMask), before + 1) << "the group's view is written once in each round";
        };
        calls.launchWork = queue;
        VqTest::RecordingTrace trace;
        VqTest::RunLifecycleMatrix(calls);
        for (const std::string& error : trace.Errors())
        {
            EXPECT_EQ(error.find("Registry is not Empty"), std::string::npos) << "a pool went with a group still registered";
        }
    }

    TEST_F(SrgPoolTest, QueuedGroupsCompileOnceWithTheTypesThatChanged)
    {
        TestDeviceShaderResourceGroup& group = NewGroup();
        const ImageAndView albedo = MakeImageView();
        m_pool->QueueForCompile(group, DataWith(albedo.m_view));
        m_pool->QueueForCompile(group, DataWith(albedo.m_view));
        EXPECT_TRUE(group.IsQueuedForCompile());
        m_pool->CompileGroupsBegin();
        EXPECT_EQ(m_pool->GetGroupsToCompileCount(), 1u);
        m_pool->CompileGroupsForInterval(Interval(0, 1));
        m_pool->CompileGroupsEnd();
        EXPECT_FALSE(group.IsQueuedForCompile());
        EXPECT_EQ(CompileCalls(ImageViewMask), 1);

        // Queued again with nothing changed since (the views hash as compiled): the back end is not asked.
        m_pool->QueueForCompile(group);
        CompileQueued();
        EXPECT_EQ(CompileCalls(ImageViewMask), 1);
        EXPECT_EQ(CompileCalls(0), 0);

        r_DisablePartialSrgCompilation = true;
        EXPECT_EQ(m_pool->Compile(group, DataWith(albedo.m_view)), ResultCode::Success);
        r_DisablePartialSrgCompilation = false;
        EXPECT_EQ(CompileCalls(63), 1) << "every resource type without partial compilation";

        m_pool->UnqueueForCompile(group); // not queued: nothing changes
        VqTest::RecordingTrace trace;
        EXPECT_EQ(m_pool->GetGroupsToCompileCount(), 0u);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "You must call this function within a CompileGroups{Begin, End} region!" });
    }

    // A group shut down and initialised again has new native descriptors, written by none of its earlier compiles:
    // its first compile writes the views it is given, though they hash as the ones it compiled before.
    TEST_F(SrgPoolTest, AGroupInitialisedAgainWritesItsViewsAtItsFirstCompile)
    {
        TestDeviceShaderResourceGroup& group = NewGroup();
        const ImageAndView albedo = MakeImageView();
        DeviceShaderResourceGroupData data = DataWith(albedo.m_view);
        EXPECT_EQ(m_pool->Compile(group, data), ResultCode::Success);
        EXPECT_EQ(CompileCalls(ImageViewMask), 1);
        // As the owner of the data does once it is compiled.
        data.ResetUpdateMask();
        EXPECT_EQ(m_pool->Compile(group, data), ResultCode::Success);
        EXPECT_EQ(CompileCalls(ImageViewMask), 1) << "nothing changed since the last compile";

        group.Shutdown();
        ASSERT_EQ(m_pool->InitGroup(group), ResultCode::Success);
        EXPECT_EQ(m_pool->Compile(group, data), ResultCode::Success);
        EXPECT_EQ(CompileCalls(ImageViewMask), 2);
    }

    TEST_F(SrgPoolTest, AnInvalidatedImageQueuesTheGroupsThatStillUseIt)
    {
        TestDeviceShaderResourceGroup& group = NewGroup();
        const ImageAndView first = MakeImageView();
        const ImageAndView second = MakeImageView();
        m_pool->QueueForCompile(group, DataWith(first.m_view));
        CompileQueued();
        m_pool->QueueForCompile(group, DataWith(second.m_view));
        CompileQueued();
        EXPECT_EQ(CompileCalls(ImageViewMask), 2);

        first.m_image->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_FALSE(group.IsQueuedForCompile()) << "the group no longer uses the first image";
        second.m_image->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_TRUE(group.IsQueuedForCompile());
        CompileQueued();
    }

    // Data of another layout cannot be diffed slot by slot against the group's: taking it all the same left the
    // registry watching the old image for a group that no longer used it, and after the group's release that
    // image's invalidation queued the released group.
    TEST_F(SrgPoolTest, DataOfAnotherLayoutIsRefusedAndTheRegistryStaysTrue)
    {
        Ptr<ShaderResourceGroupLayout> wider = ShaderResourceGroupLayout::Create();
        wider->SetBindingSlot(3);
        for (const char* name : { "Albedo", "Normal" })
        {
            wider->AddShaderInput(ShaderInputImageDescriptor(
                VQ::Name(name), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0, 0));
        }
        ASSERT_TRUE(wider->Finalize());
        TestDeviceShaderResourceGroup& group = NewGroup();
        const ImageAndView first = MakeImageView();
        const ImageAndView second = MakeImageView();
        m_pool->QueueForCompile(group, DataWith(first.m_view));
        CompileQueued();
        DeviceShaderResourceGroupData foreign(wider.get());
        EXPECT_TRUE(foreign.SetImageView(foreign.FindShaderInputImageIndex(VQ::Name("Normal")), second.m_view));

        VqTest::RecordingTrace trace;
        for (DeviceShaderResourceGroup::CompileMode mode :
            { DeviceShaderResourceGroup::CompileMode::Immediate, DeviceShaderResourceGroup::CompileMode::Queued })
        {
            group.Compile(foreign, mode);
            EXPECT_EQ(group.GetData().GetLayout(), m_layout.get()) << "the group keeps the data it can be diffed against";
            EXPECT_FALSE(group.IsQueuedForCompile());
        }
        EXPECT_EQ(trace.Asserts(),
            std::vector<std::string>(2, "DeviceShaderResourceGroupData layouts do not match."));
        EXPECT_EQ(CompileCalls(ImageViewMask), 1);

        second.m_image->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_FALSE(group.IsQueuedForCompile()) << "the group never took the second image";
        group.Shutdown();
        first.m_image->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_FALSE(group.IsQueuedForCompile()) << "a released group is no longer watched";
        EXPECT_EQ(trace.Asserts().size(), 2u);
    }

    // A pool whose layout has no views compiles constants and samplers only; data of another layout would have the
    // back end copy constants of another size into descriptors made for this layout, or write views it has no slot for.
    TEST_F(SrgPoolTest, APoolWithoutViewsRefusesDataOfAnotherLayoutToo)
    {
        const auto makeLayout = [](uint32_t constantBytes, bool withImage, bool withSampler)
        {
            Ptr<ShaderResourceGroupLayout> layout = ShaderResourceGroupLayout::Create();
            layout->SetBindingSlot(4);
            layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Tint"), 0, constantBytes, 1, 0));
            if (withImage)
            {
                layout->AddShaderInput(ShaderInputImageDescriptor(
                    VQ::Name("Albedo"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0, 0));
            }
            if (withSampler)
            {
                layout->AddShaderInput(ShaderInputSamplerDescriptor(VQ::Name("Linear"), 1, 2, 0));
            }
            EXPECT_TRUE(layout->Finalize());
            return layout;
        };
        const Ptr<ShaderResourceGroupLayout> own = makeLayout(16, false, false);
        ShaderResourceGroupPoolDescriptor descriptor;
        descriptor.m_layout = own;
        Ptr<DeviceShaderResourceGroupPool> pool = DeviceShaderResourceGroupPool::CreateRHIShaderResourceGroupPool();
        ASSERT_EQ(pool->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
        Ptr<TestDeviceShaderResourceGroup> group = new TestDeviceShaderResourceGroup(0);
        ASSERT_EQ(pool->InitGroup(*group), ResultCode::Success);
        const auto compiles = [this]() { return m_rhi.Log().Count("SrgPool0.CompileGroupInternal 1"); };
        DeviceShaderResourceGroupData ownData(own.get());
        ownData.EnableResourceTypeCompilation(DeviceShaderResourceGroupData::ResourceTypeMask::ConstantDataMask);
        EXPECT_EQ(pool->Compile(*group, ownData), ResultCode::Success);
        EXPECT_EQ(compiles(), 1) << "data of the pool's own layout is compiled";

        const struct
        {
            const char* m_what;
            uint32_t m_constantBytes;
            bool m_withImage;
            bool m_withSampler;
        } cases[] = {
            { "wider constants", 64, false, false },
            { "an image input", 16, true, false },
            { "a sampler input", 16, false, true },
        };
        for (const auto& foreignCase : cases)
        {
            SCOPED_TRACE(foreignCase.m_what);
            const Ptr<ShaderResourceGroupLayout> foreign = makeLayout(foreignCase.m_constantBytes, foreignCase.m_withImage, foreignCase.m_withSampler);
            DeviceShaderResourceGroupData data(foreign.get());
            data.EnableResourceTypeCompilation(DeviceShaderResourceGroupData::ResourceTypeMask::ConstantDataMask);
            VqTest::RecordingTrace trace;
            EXPECT_EQ(pool->Compile(*group, data), ResultCode::InvalidArgument);
            group->Compile(data, DeviceShaderResourceGroup::CompileMode::Queued);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>(2, "DeviceShaderResourceGroupData layouts do not match."));
            EXPECT_EQ(group->GetData().GetLayout(), own.get());
            EXPECT_FALSE(group->IsQueuedForCompile());
            EXPECT_EQ(compiles(), 1);
        }
        group->Shutdown();
        pool->Shutdown();
    }

    TEST_F(SrgPoolTest, ASecondCompileBeginIsRefusedInsteadOfWaitingForItself)
    {
        TestDeviceShaderResourceGroup& group = NewGroup();
        const ImageAndView albedo = MakeImageView();
        m_pool->QueueForCompile(group, DataWith(albedo.m_view));
        const auto run = [&]()
        {
            // Runs in a child process: a thread waiting for the lock it holds ends it through the watchdog.
            std::thread([]() {
                std::this_thread::sleep_for(std::chrono::seconds(10));
                std::_Exit(3);
            }).detach();
            VqTest::RecordingTrace trace;
            m_pool->CompileGroupsBegin();
            m_pool->CompileGroupsBegin();
            const bool reported = trace.Asserts() == std::vector<std::string>{ "Already compiling! Deadlock imminent." };
            const bool phaseGoesOn = m_pool->GetGroupsToCompileCount() == 1u;
            m_pool->CompileGroupsForInterval(Interval(0, 1));
            m_pool->CompileGroupsEnd();
            // The one phase is over: queueing takes the lock again.
            m_pool->QueueForCompile(group);
            std::_Exit(reported && phaseGoesOn && group.IsQueuedForCompile() && CompileCalls(ImageViewMask) == 1 ? 0 : 4);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 3: the second begin waited for the lock the first holds";
    }

    // The compile phase holds the queue's lock from its begin to its end, and its end comes only after every hook
    // returned: a back end's hook that queues a group again, with data or without, must be refused, not wait.
    TEST_F(SrgPoolTest, AGroupQueuedFromInsideTheCompilePhaseIsRefusedInsteadOfWaiting)
    {
        TestDeviceShaderResourceGroup& group = NewGroup();
        const ImageAndView first = MakeImageView();
        const ImageAndView second = MakeImageView();
        const auto run = [&]()
        {
            const VqTest::Deadline deadline("a queue request from inside the compile phase", std::chrono::seconds(10));
            m_pool->QueueForCompile(group, DataWith(first.m_view));
            const DeviceShaderResourceGroupData replacement = DataWith(second.m_view);
            m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4",
                [&]
                {
                    group.Compile(replacement, DeviceShaderResourceGroup::CompileMode::Queued);
                    m_pool->QueueForCompile(group);
                });
            VqTest::RecordingTrace trace;
            CompileQueued();
            m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4", {});
            const bool refused =
                trace.Asserts() == std::vector<std::string>(2, "A group cannot be queued from inside its pool's compile phase") &&
                !group.IsQueuedForCompile() && group.GetData().GetImageView(group.GetData().FindShaderInputImageIndex(VQ::Name("Albedo")), 0) == first.m_view;
            // The phase is over: the same requests are taken again.
            m_pool->QueueForCompile(group, replacement);
            CompileQueued();
            std::_Exit(refused && CompileCalls(ImageViewMask) == 2 ? 0 : 4);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
    }

    // A back end's hook that shuts a group of the pool down, its own or another one still queued, runs inside the
    // compile phase, whose lock is held until every hook returned: the shut-down must not wait for it. The group is
    // compiled no further, nothing of it is touched once its last reference let it go, the other groups are
    // compiled, and the next frame queues afresh. Split, the walk runs on two threads and the group shut down is
    // one the other thread has still to reach.
    TEST_F(SrgPoolTest, AGroupShutDownFromInsideTheCompilePhaseIsCompiledNoFurther)
    {
        struct Case
        {
            const char* m_name;
            int m_hookOf; // the group whose compile shuts the target down
            int m_target; // -1: the pool itself
            bool m_freed; // its last reference goes in the hook
            bool m_split;
            int m_compiles;
        };
        const Case cases[] = {
            { "its own group, kept", 1, 1, false, false, 3 },
            { "its own group, freed", 0, 0, true, false, 3 },
            { "a group still to come, kept", 0, 2, false, false, 2 },
            { "a group still to come, freed", 0, 2, true, false, 2 },
            { "a group compiled before, freed", 2, 0, true, false, 3 },
            { "a group another thread walks to, freed", 0, 2, true, true, 2 },
            { "the pool and every group of it", 0, -1, false, false, 1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const auto run = [&]()
            {
                const VqTest::Deadline deadline(std::string("a shut-down from inside the compile phase, ") + c.m_name, std::chrono::seconds(10));
                std::vector<Ptr<TestDeviceShaderResourceGroup>> groups;
                for (int i = 0; i < 3; ++i)
                {
                    groups.push_back(new TestDeviceShaderResourceGroup(0));
                    if (m_pool->InitGroup(*groups.back()) != ResultCode::Success)
                    {
                        std::_Exit(10);
                    }
                    m_pool->QueueForCompile(*groups.back(), DataWith(MakeImageView().m_view));
                }
                TestDeviceShaderResourceGroup* const target = c.m_target < 0 ? nullptr : groups[c.m_target].get();
                std::atomic<int> calls{ 0 };
                std::atomic_bool otherInside{ false };
                std::atomic_bool shutDown{ false };
                m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4",
                    [&]
                    {
                        // Split: the other thread's first hook is held until the shut-down is done.
                        const int call = calls++;
                        if (c.m_split && call == 0)
                        {
                            otherInside = true;
                            VqFrameworkTest::WaitFor([&] { return shutDown.load(); }, std::chrono::seconds(5));
                            return;
                        }
                        if (call == (c.m_split ? 1 : c.m_hookOf))
                        {
                            if (target == nullptr)
                            {
                                m_pool->Shutdown();
                            }
                            else if (c.m_freed)
                            {
                                groups[c.m_target] = nullptr;
                            }
                            else
                            {
                                target->Shutdown();
                            }
                            shutDown = true;
                        }
                    });
                const int before = CompileCalls(ImageViewMask);
                VqTest::RecordingTrace trace;
                m_pool->CompileGroupsBegin();
                const uint32_t count = m_pool->GetGroupsToCompileCount();
                if (c.m_split)
                {
                    std::thread other([&] { m_pool->CompileGroupsForInterval(Interval(1, count)); });
                    VqFrameworkTest::WaitFor([&] { return otherInside.load(); }, std::chrono::seconds(5));
                    m_pool->CompileGroupsForInterval(Interval(0, 1));
                    other.join();
                }
                else
                {
                    m_pool->CompileGroupsForInterval(Interval(0, count));
                }
                m_pool->CompileGroupsEnd();
                m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4", {});
                if (!shutDown || CompileCalls(ImageViewMask) - before != c.m_compiles)
                {
                    std::_Exit(4);
                }
                for (const Ptr<TestDeviceShaderResourceGroup>& group : groups)
                {
                    if (group && group->IsQueuedForCompile())
                    {
                        std::_Exit(5);
                    }
                }
                if (!trace.Asserts().empty() || !trace.Errors().empty())
                {
                    std::_Exit(6);
                }
                // The next frame: the group kept is initialised and queued again, a freed one's place is taken, and
                // a pool shut down starts again.
                Ptr<TestDeviceShaderResourceGroup> again = target == nullptr || c.m_freed ? new TestDeviceShaderResourceGroup(0) : target;
                ShaderResourceGroupPoolDescriptor descriptor;
                descriptor.m_layout = m_layout;
                if ((target == nullptr && m_pool->Init(m_rhi.Device(0), descriptor) != ResultCode::Success) ||
                    m_pool->InitGroup(*again) != ResultCode::Success)
                {
                    std::_Exit(7);
                }
                m_pool->QueueForCompile(*again, DataWith(MakeImageView().m_view));
                m_pool->CompileGroupsBegin();
                const bool onlyItQueued = m_pool->GetGroupsToCompileCount() == 1u;
                m_pool->CompileGroupsForInterval(Interval(0, m_pool->GetGroupsToCompileCount()));
                m_pool->CompileGroupsEnd();
                std::_Exit(onlyItQueued && !again->IsQueuedForCompile() && CompileCalls(ImageViewMask) - before == c.m_compiles + 1 ? 0 : 7);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
                << "exit code 4: compiled wrong, 5: a group left queued, 6: reported, 7: the next frame; an abort: a wait or a misuse";
        }
    }

    // One thread keeps giving a group data whose image changes (the registry connects to and disconnects
    // from each image's address) while the frame thread keeps delivering the invalidation of an image another
    // group uses (the registry queues that group while the bus dispatches). The two must never wait on each other.
    TEST_F(SrgPoolTest, QueueingNewDataBesideADeliveredInvalidationNeverDeadlocks)
    {
        TestDeviceShaderResourceGroup& changing = NewGroup();
        TestDeviceShaderResourceGroup& watching = NewGroup();
        const ImageAndView first = MakeImageView();
        const ImageAndView second = MakeImageView();
        const ImageAndView watched = MakeImageView();
        m_pool->QueueForCompile(watching, DataWith(watched.m_view));
        const DeviceShaderResourceGroupData firstData = DataWith(first.m_view);
        const DeviceShaderResourceGroupData secondData = DataWith(second.m_view);
        const auto run = [&]()
        {
            // Runs in a child process: a deadlock there ends it through the watchdog, not the test program.
            std::thread([]() {
                std::this_thread::sleep_for(std::chrono::seconds(20));
                std::_Exit(3);
            }).detach();
            const VqTest::StressClock clock;
            std::atomic_bool stop{ false };
            std::thread queueing([&]() {
                for (int round = 0; !stop; ++round)
                {
                    m_pool->QueueForCompile(changing, round % 2 == 0 ? firstData : secondData);
                }
            });
            while (clock.Running())
            {
                watched.m_image->InvalidateViews();
                ResourceEventBus::ExecuteQueuedEvents();
            }
            stop = true;
            queueing.join();
            std::_Exit(changing.IsQueuedForCompile() && watching.IsQueuedForCompile() ? 0 : 4);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 3: the two threads deadlocked";
    }

    // A group released on one thread while the frame thread delivers the invalidation of an image the group
    // uses: the delivery must not queue the group again after its release took it out of the queue, or the
    // next compile phase walks a group that may be gone.
    TEST_F(SrgPoolTest, AGroupReleasedDuringAnInvalidationItWatchesStaysOutOfTheQueue)
    {
        TestDeviceShaderResourceGroup& group = NewGroup();
        const ImageAndView image = MakeImageView();
        m_pool->QueueForCompile(group, DataWith(image.m_view));
        ASSERT_TRUE(group.IsQueuedForCompile());

        //! Called before the registry, it holds the delivery open until the release has taken the group out of
        //! the queue, or for a while if the release waits for the delivery instead.
        struct HeldDelivery : ResourceEventBus::Handler
        {
            explicit HeldDelivery(const TestDeviceShaderResourceGroup& group)
                : m_group(group)
            {
            }
            int GetResourceEventPriority() const override { return 3; }
            ResultCode OnResourceInvalidate() override
            {
                m_entered = true;
                VqFrameworkTest::WaitFor([this] { return !m_group.IsQueuedForCompile(); }, std::chrono::seconds(1));
                return ResultCode::Success;
            }
            const TestDeviceShaderResourceGroup& m_group;
            std::atomic_bool m_entered{ false };
        } held(group);
        held.BusConnect(image.m_image.get());

        const VqTest::Deadline deadline("the release beside a delivered invalidation");
        image.m_image->InvalidateViews();
        std::thread frame([]() { ResourceEventBus::ExecuteQueuedEvents(); });
        ASSERT_TRUE(VqFrameworkTest::WaitFor([&held] { return held.m_entered.load(); }));
        group.Shutdown();
        frame.join();
        held.BusDisconnect();

        EXPECT_FALSE(group.IsQueuedForCompile()) << "the released group was queued again";
        m_pool->CompileGroupsBegin();
        EXPECT_EQ(m_pool->GetGroupsToCompileCount(), 0u);
        m_pool->CompileGroupsEnd();
    }

    // The frame thread delivers the invalidation of an image one group watches while the compile phase runs; the
    // delivery holds the resource bus until the registry's queueing returns. A back end's hook in the phase releases
    // another group with a view: its release detaches from the registry through that same bus. Had the queueing
    // waited for the phase to end, neither thread could go on. The invalidated group is compiled in the next phase.
    TEST_F(SrgPoolTest, AnInvalidationDeliveredDuringTheCompilePhaseNeverWaitsForIt)
    {
        const auto run = [&]()
        {
            const VqTest::Deadline deadline("an invalidation delivered while a hook releases a group", std::chrono::seconds(10));
            Ptr<TestDeviceShaderResourceGroup> compiling = new TestDeviceShaderResourceGroup(0);
            Ptr<TestDeviceShaderResourceGroup> released = new TestDeviceShaderResourceGroup(0);
            Ptr<TestDeviceShaderResourceGroup> watching = new TestDeviceShaderResourceGroup(0);
            for (TestDeviceShaderResourceGroup* group : { compiling.get(), released.get(), watching.get() })
            {
                if (m_pool->InitGroup(*group) != ResultCode::Success)
                {
                    std::_Exit(10);
                }
            }
            const ImageAndView watched = MakeImageView();
            m_pool->QueueForCompile(*watching, DataWith(watched.m_view));
            CompileQueued();
            m_pool->QueueForCompile(*compiling, DataWith(MakeImageView().m_view));
            m_pool->QueueForCompile(*released, DataWith(MakeImageView().m_view));

            //! Runs before the registry, inside the delivery that holds the bus.
            struct Delivering : ResourceEventBus::Handler
            {
                int GetResourceEventPriority() const override { return 3; }
                ResultCode OnResourceInvalidate() override
                {
                    m_entered = true;
                    return ResultCode::Success;
                }
                std::atomic_bool m_entered{ false };
            } delivering;
            delivering.BusConnect(watched.m_image.get());
            std::atomic_bool hookRan{ false };
            m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4",
                [&]
                {
                    if (!hookRan.exchange(true))
                    {
                        VqFrameworkTest::WaitFor([&] { return delivering.m_entered.load(); }, std::chrono::seconds(5));
                        released->Shutdown();
                    }
                });
            VqTest::RecordingTrace trace;
            m_pool->CompileGroupsBegin();
            watched.m_image->InvalidateViews();
            std::thread frame([]() { ResourceEventBus::ExecuteQueuedEvents(); });
            m_pool->CompileGroupsForInterval(Interval(0, m_pool->GetGroupsToCompileCount()));
            m_pool->CompileGroupsEnd();
            frame.join();
            m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4", {});
            delivering.BusDisconnect();
            if (!delivering.m_entered || !trace.Asserts().empty() || !trace.Errors().empty())
            {
                std::_Exit(4);
            }
            // The next phase holds the invalidated group, and only it.
            m_pool->CompileGroupsBegin();
            const uint32_t count = m_pool->GetGroupsToCompileCount();
            m_pool->CompileGroupsForInterval(Interval(0, count));
            m_pool->CompileGroupsEnd();
            const bool next = count == 1u && !watching->IsQueuedForCompile() && !released->IsQueuedForCompile();
            for (TestDeviceShaderResourceGroup* group : { compiling.get(), released.get(), watching.get() })
            {
                group->Shutdown();
            }
            std::_Exit(next ? 0 : 5);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: reported, 5: the next phase; an abort: the two threads deadlocked";
    }

    // Another thread gives a group new data while the compile phase runs: it waits for the phase to end. The
    // thread that holds the phase releases a group with a view meanwhile, which detaches it from the registry.
    // Had the waiting queueing kept the registry while it waited, neither thread could go on. A delivery holds
    // the resource bus at first, so that the queueing is seen waiting with the registry already in its hands.
    TEST_F(SrgPoolTest, AGroupReleasedInThePhaseBesideDataWaitingForItNeverDeadlocks)
    {
        const auto run = [&]()
        {
            const VqTest::Deadline deadline("a release in the compile phase beside new data waiting for it", std::chrono::seconds(10));
            Ptr<TestDeviceShaderResourceGroup> changing = new TestDeviceShaderResourceGroup(0);
            Ptr<TestDeviceShaderResourceGroup> released = new TestDeviceShaderResourceGroup(0);
            for (TestDeviceShaderResourceGroup* group : { changing.get(), released.get() })
            {
                if (m_pool->InitGroup(*group) != ResultCode::Success)
                {
                    std::_Exit(10);
                }
                m_pool->QueueForCompile(*group, DataWith(MakeImageView().m_view));
            }
            CompileQueued();
            const DeviceShaderResourceGroupData newData = DataWith(MakeImageView().m_view);
            const ImageAndView held = MakeImageView();

            //! Holds the delivery, and with it the resource bus, until the gate opens.
            struct Holding : ResourceEventBus::Handler
            {
                int GetResourceEventPriority() const override { return 3; }
                ResultCode OnResourceInvalidate() override
                {
                    m_entered = true;
                    VqFrameworkTest::WaitFor([this] { return m_gate.load(); }, std::chrono::seconds(5));
                    return ResultCode::Success;
                }
                std::atomic_bool m_entered{ false };
                std::atomic_bool m_gate{ false };
            } holding;
            holding.BusConnect(held.m_image.get());

            m_pool->CompileGroupsBegin();
            held.m_image->InvalidateViews();
            std::thread frame([]() { ResourceEventBus::ExecuteQueuedEvents(); });
            VqFrameworkTest::WaitFor([&] { return holding.m_entered.load(); }, std::chrono::seconds(5));
            std::atomic<pid_t> queueingThread{ 0 };
            std::thread queueing(
                [&]()
                {
                    queueingThread = VqTest::CurrentThreadId();
                    m_pool->QueueForCompile(*changing, newData);
                });
            VqFrameworkTest::WaitFor([&] { return queueingThread != 0 && VqTest::IsWaitingOnALock(queueingThread); }, std::chrono::seconds(5));
            holding.m_gate = true;
            frame.join();
            VqTest::RecordingTrace trace;
            released->Shutdown();
            m_pool->CompileGroupsEnd();
            queueing.join();
            holding.BusDisconnect();
            const bool queued = changing->IsQueuedForCompile() && !released->IsQueuedForCompile() && trace.Asserts().empty();
            CompileQueued();
            changing->Shutdown();
            std::_Exit(queued ? 0 : 4);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: the new data was not queued; an abort: the two threads deadlocked";
    }

    // A back end's hook in the compile phase reads the data of the group it compiles. An immediate compile of that
    // group from another thread replaced the data under it, dropping the views the hook was reading (a use of
    // freed memory under valgrind): it waits for the phase to end instead. From inside the phase, where waiting
    // would never end, it is refused and the group keeps its data.
    TEST_F(SrgPoolTest, AnImmediateCompileNeverReplacesDataThePhaseIsCompiling)
    {
        const auto run = [&]()
        {
            const VqTest::Deadline deadline("an immediate compile beside the compile phase", std::chrono::seconds(10));
            TestDeviceShaderResourceGroup& group = NewGroup();
            TestDeviceShaderResourceGroup& other = NewGroup();
            m_pool->QueueForCompile(group, DataWith(MakeImageView().m_view));
            const DeviceShaderResourceGroupData replacement = DataWith(MakeImageView().m_view);
            const DeviceShaderResourceGroupData fromInside = DataWith(MakeImageView().m_view);
            const std::thread::id phaseThread = std::this_thread::get_id();
            std::atomic<pid_t> compilingThread{ 0 };
            std::atomic_bool hookInside{ false };
            std::atomic_bool replaced{ false };
            bool keptUnderTheHook = false;
            m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4",
                [&]
                {
                    if (std::this_thread::get_id() != phaseThread || hookInside.exchange(true))
                    {
                        return;
                    }
                    const DeviceImageView* before = group.GetData().GetImageView(ShaderInputImageIndex(0), 0).get();
                    VqFrameworkTest::WaitFor(
                        [&] { return replaced.load() || (compilingThread != 0 && VqTest::IsWaitingOnALock(compilingThread)); },
                        std::chrono::seconds(5));
                    keptUnderTheHook = group.GetData().GetImageView(ShaderInputImageIndex(0), 0).get() == before;
                    other.Compile(fromInside, DeviceShaderResourceGroup::CompileMode::Immediate);
                });
            VqTest::RecordingTrace trace;
            m_pool->CompileGroupsBegin();
            std::thread compiling(
                [&]
                {
                    VqFrameworkTest::WaitFor([&] { return hookInside.load(); }, std::chrono::seconds(5));
                    compilingThread = VqTest::CurrentThreadId();
                    group.Compile(replacement, DeviceShaderResourceGroup::CompileMode::Immediate);
                    replaced = true;
                });
            m_pool->CompileGroupsForInterval(Interval(0, m_pool->GetGroupsToCompileCount()));
            m_pool->CompileGroupsEnd();
            compiling.join();
            m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4", {});
            const bool refusedInside = trace.Asserts() ==
                    std::vector<std::string>{ "A group cannot be compiled at once from inside its pool's compile phase" } &&
                other.GetData().GetImageView(ShaderInputImageIndex(0), 0) == nullptr;
            const bool replacedAfter = group.GetData().GetImageView(ShaderInputImageIndex(0), 0) ==
                replacement.GetImageView(ShaderInputImageIndex(0), 0);
            std::_Exit(!keptUnderTheHook ? 4 : !refusedInside ? 5 : !replacedAfter || CompileCalls(ImageViewMask) != 2 ? 6 : 0);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
            << "exit code 4: the data changed under the hook, 5: the compile from inside was not refused, 6: the compile after the phase";
    }

    TEST_F(SrgPoolTest, IntervalsFromSeveralThreadsCompileEveryQueuedGroup)
    {
        std::vector<TestDeviceShaderResourceGroup*> groups;
        std::vector<ImageAndView> images;
        for (int i = 0; i < 8; ++i)
        {
            images.push_back(MakeImageView());
            groups.push_back(&NewGroup());
            m_pool->QueueForCompile(*groups.back(), DataWith(images.back().m_view));
        }
        m_pool->CompileGroupsBegin();
        const uint32_t count = m_pool->GetGroupsToCompileCount();
        ASSERT_EQ(count, 8u);
        std::thread low([&]() { m_pool->CompileGroupsForInterval(Interval(0, 3)); });
        std::thread high([&]() { m_pool->CompileGroupsForInterval(Interval(3, count)); });
        low.join();
        high.join();
        VqTest::RecordingTrace trace;
        m_pool->CompileGroupsForInterval(Interval(5, 9));
        m_pool->CompileGroupsEnd();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "You must specify a valid interval for compilation" });
        EXPECT_EQ(CompileCalls(ImageViewMask), 8);
        for (const auto* group : groups)
        {
            EXPECT_FALSE(group->IsQueuedForCompile());
        }
    }
} // namespace

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    // An invalidation delivered on another thread while the queue is taken sets its groups aside. Each way the queue
    // is taken next must queue them once; a group released and freed while set aside must be forgotten, not
    // queued from freed memory, whether the release comes from inside the phase or after it.
    TEST_F(SrgPoolTest, GroupsSetAsideByAnInvalidationAreQueuedOnceOrForgottenWithTheirRelease)
    {
        enum class Then
        {
            EndThePhase,
            ReleaseInThePhase,
            ReleaseAfterThePhase,
            CompileAtOnceAfterThePhase,
        };
        for (const Then then : { Then::EndThePhase, Then::ReleaseInThePhase, Then::ReleaseAfterThePhase, Then::CompileAtOnceAfterThePhase })
        {
            SCOPED_TRACE(static_cast<int>(then));
            const VqTest::Deadline deadline("a group set aside by an invalidation", std::chrono::seconds(10));
            Ptr<TestDeviceShaderResourceGroup> watching = new TestDeviceShaderResourceGroup(0);
            ASSERT_EQ(m_pool->InitGroup(*watching), ResultCode::Success);
            TestDeviceShaderResourceGroup& bystander = NewGroup();
            const ImageAndView watched = MakeImageView();
            m_pool->QueueForCompile(*watching, DataWith(watched.m_view));
            CompileQueued();
            ASSERT_FALSE(watching->IsQueuedForCompile());

            VqTest::RecordingTrace trace;
            m_pool->CompileGroupsBegin();
            watched.m_image->InvalidateViews();
            std::thread([] { ResourceEventBus::ExecuteQueuedEvents(); }).join();
            EXPECT_FALSE(watching->IsQueuedForCompile()) << "the phase holds the queue: the group is set aside";
            if (then == Then::ReleaseInThePhase)
            {
                watching->Shutdown();
                watching = nullptr;
            }
            m_pool->CompileGroupsForInterval(Interval(0, m_pool->GetGroupsToCompileCount()));
            m_pool->CompileGroupsEnd();
            if (then == Then::ReleaseAfterThePhase)
            {
                watching->Shutdown();
                watching = nullptr;
            }
            if (then == Then::CompileAtOnceAfterThePhase)
            {
                bystander.Compile(DataWith(MakeImageView().m_view), DeviceShaderResourceGroup::CompileMode::Immediate);
            }
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            EXPECT_TRUE(trace.Errors().empty());

            m_pool->CompileGroupsBegin();
            const uint32_t count = m_pool->GetGroupsToCompileCount();
            m_pool->CompileGroupsForInterval(Interval(0, count));
            m_pool->CompileGroupsEnd();
            EXPECT_EQ(count, watching ? 1u : 0u);
            if (watching)
            {
                EXPECT_FALSE(watching->IsQueuedForCompile());
                watching->Shutdown();
            }
            m_pool->CompileGroupsBegin();
            EXPECT_EQ(m_pool->GetGroupsToCompileCount(), 0u) << "queued once";
            m_pool->CompileGroupsEnd();
        }
    }
} // namespace
