/*
 * Exercises a pool that spans two test devices and forwards its work to one device pool per
 * device. A pool is initialised from a descriptor, groups are initialised by the pool, and
 * compiles then run at once or are queued and walked between CompileGroupsBegin and
 * CompileGroupsEnd. What reached the back end is read from the call log of the test environment,
 * which can also inject failures or run a callback in the middle of a call. The second fixture
 * adds a ready pool and group for tests of ShaderResourceGroup::Compile and its data.
 */
#include <Lumora/RHI/ShaderResourceGroupPool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestShaderResourceGroup.h>
#include <Tests/Support/Deadline.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    // Prepares a layout with one image input and a descriptor for both devices, but leaves m_pool
    // uninitialised: a test calls Init itself, because some tests need that call to fail or use a
    // pool of their own.
    class MultiDeviceSrgPoolTest : public ::testing::Test
    {
    protected:
        MultiDeviceSrgPoolTest()
        {
            m_layout = ShaderResourceGroupLayout::Create();
            m_layout->SetBindingSlot(1);
            m_layout->AddShaderInput(ShaderInputImageDescriptor(
                VQ::Name("Albedo"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0, 0));
            // Comes after the slot and the input have been added, as the layout is closed for use
            // here.
            EXPECT_TRUE(m_layout->Finalize());
            m_descriptor.m_layout = m_layout;
            // One bit per device index: 0b11 selects devices 0 and 1, matching the two devices of
            // m_rhi.
            m_descriptor.m_deviceMask = 0b11;
        }
        ~MultiDeviceSrgPoolTest() override
        {
            // The device groups are let go while their device pools still exist; Shutdown then
            // takes the pools down.
            m_deviceGroups.clear();
            // Runs for each test, also where m_pool was never initialised or was already shut
            // down, so Shutdown has to accept both states.
            m_pool->Shutdown();
        }

        //! Queues count device groups with a new view on the device pool of the index.
        void QueueOnDevice(int deviceIndex, int count)
        {
            // Goes to the device pool directly, so the two queues can be given different lengths;
            // the multi-device group class is not involved.
            Ptr<DeviceShaderResourceGroupPool> devicePool = m_pool->GetDeviceObject<DeviceShaderResourceGroupPool>(deviceIndex);
            for (int i = 0; i < count; ++i)
            {
                Ptr<TestDeviceShaderResourceGroup> group = new TestDeviceShaderResourceGroup(0);
                // A failing ASSERT returns from this helper only, and the calling test carries on
                // with fewer groups queued.
                ASSERT_EQ(devicePool->InitGroup(*group), ResultCode::Success);
                // Setting an image view marks the image type as changed. Without such a mark the
                // compile would not reach the back end and Compiled() would miss it.
                Ptr<TestDeviceImage> image = new TestDeviceImage;
                image->Init(m_rhi.Device(deviceIndex));
                Ptr<DeviceResourceView> view = image->GetResourceView(ImageViewDescriptor());
                DeviceShaderResourceGroupData data(m_layout.get());
                data.SetImageView(data.FindShaderInputImageIndex(VQ::Name("Albedo")), static_cast<const DeviceImageView*>(view.get()));
                devicePool->QueueForCompile(*group, data);
                // Keeps the group alive after this loop; the compile phase test later drops or
                // requeues it through this list.
                m_deviceGroups.push_back(group);
                m_keep.push_back(view);
            }
        }

        // Counts log entries since the last Log().Clear(), so a test that looks at one step alone
        // has to clear the log before it.
        int Compiled(int deviceIndex) { return m_rhi.Log().Count("SrgPool" + std::to_string(deviceIndex) + ".CompileGroupInternal 4"); }

        // First member, so the devices and the log are destroyed after the pools, groups and views
        // that use them.
        TestRhiEnvironment m_rhi{ 2 };
        Ptr<ShaderResourceGroupLayout> m_layout;
        ShaderResourceGroupPoolDescriptor m_descriptor;
        Ptr<ShaderResourceGroupPool> m_pool = new ShaderResourceGroupPool();
        std::vector<Ptr<TestDeviceShaderResourceGroup>> m_deviceGroups;
        std::vector<Ptr<DeviceResourceView>> m_keep;
    };

    TEST_F(MultiDeviceSrgPoolTest, GroupsGetADeviceGroupPerDevicePool)
    {
        ASSERT_EQ(m_pool->Init(m_descriptor), ResultCode::Success);
        EXPECT_TRUE(m_pool->HasImageGroup());
        Ptr<ShaderResourceGroup> group = new ShaderResourceGroup();
        ASSERT_EQ(m_pool->InitGroup(*group), ResultCode::Success);
        // The group takes both the device mask and the binding slot from the pool's descriptor and
        // layout; nothing was set on the group itself.
        EXPECT_EQ(group->GetDeviceMask(), 0b11u);
        EXPECT_EQ(group->GetBindingSlot(), 1u);
        for (int deviceIndex : { 0, 1 })
        {
            Ptr<DeviceShaderResourceGroup> deviceGroup = group->GetDeviceShaderResourceGroup(deviceIndex);
            // ASSERT rather than EXPECT, because the lines below dereference the pointer.
            ASSERT_TRUE(deviceGroup);
            EXPECT_EQ(deviceGroup->GetBindingSlot(), 1u);
            EXPECT_EQ(deviceGroup->GetPool(), m_pool->GetDeviceObject<DeviceShaderResourceGroupPool>(deviceIndex).get());
        }
        EXPECT_EQ(m_pool->CompileGroup(*group, group->GetData()), ResultCode::Success);
        group->Shutdown();
    }

    // The device groups of a group of another pool (or of none) were made for another layout: compiled by this pool's
    // device pools, the back end writes them with this pool's layout. The compile is refused, and nothing reaches it.
    TEST_F(MultiDeviceSrgPoolTest, AGroupOfAnotherPoolOrOfNoneIsNotCompiled)
    {
        ASSERT_EQ(m_pool->Init(m_descriptor), ResultCode::Success);
        // Built from the same descriptor and layout as m_pool, so ownership is the one thing that
        // differs and must be what the refusal rests on.
        Ptr<ShaderResourceGroupPool> other = new ShaderResourceGroupPool();
        ASSERT_EQ(other->Init(m_descriptor), ResultCode::Success);
        Ptr<ShaderResourceGroup> foreign = new ShaderResourceGroup();
        ASSERT_EQ(other->InitGroup(*foreign), ResultCode::Success);
        // Marked as the back end sees a group whose image changed, so that a compile reaches it.
        const auto markImages = [](ShaderResourceGroup& group)
        {
            for (int deviceIndex : { 0, 1 })
            {
                group.GetDeviceShaderResourceGroup(deviceIndex)->EnableRhiResourceTypeCompilation(
                    DeviceShaderResourceGroup::ResourceTypeMask::ImageViewMask);
            }
        };
        // Without the marks the back end would be skipped anyway, and a count of 0 after the
        // refusal would prove nothing.
        markImages(*foreign);
        Ptr<ShaderResourceGroup> unstarted = new ShaderResourceGroup();
        // A group that was never initialised has no pool to take a layout from, so its data is
        // built from the mask and layout directly.
        const ShaderResourceGroupData data(0b11, m_layout.get());

        VqTest::RecordingTrace trace;
        m_rhi.Log().Clear();
        EXPECT_EQ(m_pool->CompileGroup(*foreign, foreign->GetData()), ResultCode::InvalidArgument);
        EXPECT_EQ(m_pool->CompileGroup(*unstarted, data), ResultCode::InvalidArgument);
        EXPECT_EQ(Compiled(0) + Compiled(1), 0);
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "ShaderResourceGroupPool: The shader resource group is not of this pool.",
                                      "ShaderResourceGroupPool: The shader resource group is not of this pool." }));

        // Its own pool compiles it.
        markImages(*foreign);
        EXPECT_EQ(other->CompileGroup(*foreign, foreign->GetData()), ResultCode::Success);
        // One compile on each device. The log was last cleared before the refused attempts, so
        // this total also confirms that they added nothing.
        EXPECT_EQ(Compiled(0) + Compiled(1), 2);
        foreign->Shutdown();
        other->Shutdown();
    }

    TEST_F(MultiDeviceSrgPoolTest, IntervalsSpanTheDeviceQueuesInDeviceOrder)
    {
        ASSERT_EQ(m_pool->Init(m_descriptor), ResultCode::Success);
        // The queues are numbered as one range: device 0 holds positions 0 to 4 and device 1 holds
        // 5 to 11, 12 in all.
        QueueOnDevice(0, 5);
        QueueOnDevice(1, 7);
        m_pool->CompileGroupsBegin();
        EXPECT_EQ(m_pool->GetGroupsToCompileCount(), 12u);
        // The end is exclusive: 3 to 8 are compiled. Positions 3 and 4 lie on device 0, and 5 to 8
        // become 0 to 3 on device 1 once the 5 groups of the first queue are subtracted.
        m_pool->CompileGroupsForInterval(Interval(3, 9));
        EXPECT_EQ(Compiled(0), 2) << "positions 3 and 4 of the first queue";
        EXPECT_EQ(Compiled(1), 4) << "positions 0 to 3 of the second";
        // The remaining pieces are given as separate calls: 0 to 2 adds 3 on device 0 (2 + 3 = 5),
        // and 9 to 11 adds 3 on device 1 (4 + 3 = 7). No group is compiled twice.
        m_pool->CompileGroupsForInterval(Interval(0, 3));
        m_pool->CompileGroupsForInterval(Interval(9, 12));
        EXPECT_EQ(Compiled(0), 5);
        EXPECT_EQ(Compiled(1), 7);
        m_pool->CompileGroupsEnd();
    }

    // The thread that opened the compile phase holds every device pool's queue lock until it closes it. A group let
    // go, queued again or shut down with the whole pool on that thread, between the walks, took the lock again and
    // waited for ever on itself. Each runs first in a child that a deadline ends.
    TEST_F(MultiDeviceSrgPoolTest, TheThreadHoldingTheCompilePhaseMayChangeItsGroupsAndPool)
    {
        enum class Change { LetAGroupGo, QueueAGroupAgain, ShutThePoolDown };
        struct Case
        {
            const char* m_name;
            Change m_change;
            int m_compiled0; // groups compiled by the walk on device 0, of 2 queued
            int m_compiled1; // and on device 1, of 1 queued
            std::vector<std::string> m_asserts;
        };
        // Letting one group go leaves one of the two on device 0. Queueing again is refused with
        // an assert, and the entry already queued is still compiled once. Shutting down leaves
        // nothing to walk.
        const Case cases[] = {
            { "a group let go", Change::LetAGroupGo, 1, 1, {} },
            { "a group queued again", Change::QueueAGroupAgain, 2, 1, { "A group cannot be queued from inside its pool's compile phase" } },
            { "the pool shut down", Change::ShutThePoolDown, 0, 0, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            ASSERT_EQ(m_pool->Init(m_descriptor), ResultCode::Success);
            QueueOnDevice(0, 2);
            QueueOnDevice(1, 1);
            // One complete compile phase with the change placed between Begin and the walk, all on
            // the calling thread. The trace lives only for this call, so the asserts returned
            // belong to this case.
            const auto frame = [&]
            {
                VqTest::RecordingTrace trace;
                m_pool->CompileGroupsBegin();
                switch (c.m_change)
                {
                case Change::LetAGroupGo:
                    // Drops the fixture's reference. The expected count of 1 on device 0 means the
                    // group leaves the open queue instead of being compiled.
                    m_deviceGroups[0] = nullptr;
                    break;
                case Change::QueueAGroupAgain:
                    m_pool->GetDeviceObject<DeviceShaderResourceGroupPool>(0)->QueueForCompile(*m_deviceGroups[0]);
                    break;
                case Change::ShutThePoolDown:
                    // Device groups are let go before the pool, the same order as in the fixture's
                    // destructor.
                    m_deviceGroups.clear();
                    m_pool->Shutdown();
                    break;
                }
                // The count is read after the change, so the interval fits what is still queued;
                // for the pool that was shut down it has to be empty.
                m_pool->CompileGroupsForInterval(Interval(0, m_pool->GetGroupsToCompileCount()));
                // Called after a shutdown too, so ending the phase must work on a pool that has
                // lost its device pools.
                m_pool->CompileGroupsEnd();
                return trace.Asserts();
            };
            // The body runs in a child process, which sees the groups queued above. Its changes do
            // not come back to the parent, whose pool and queues remain as they were.
            EXPECT_EXIT(
                {
                    const VqTest::Deadline deadline(std::string("a change on the thread holding the compile phase, ") + c.m_name, std::chrono::seconds(10));
                    const std::vector<std::string> asserts = frame();
                    std::_Exit(asserts == c.m_asserts && Compiled(0) == c.m_compiled0 && Compiled(1) == c.m_compiled1 ? 0 : 4);
                },
                testing::ExitedWithCode(0), "")
                << "exit code 4: a wrong answer; a signal: the thread waited on the lock it holds";
            // The parent's own groups and pool are taken down so that Init can run again for the
            // next case, and the log is cleared so that the next child counts from zero.
            m_deviceGroups.clear();
            m_pool->Shutdown();
            m_rhi.Log().Clear();
        }
    }

    TEST_F(MultiDeviceSrgPoolTest, AFailingDevicePoolLeavesThePoolUninitialised)
    {
        m_rhi.Log().FailOn("Factory.CreateShaderResourceGroupPool", ResultCode::Fail);
        VqTest::RecordingTrace trace;
        EXPECT_EQ(m_pool->Init(m_descriptor), ResultCode::Fail);
        // A failed Init leaves no device in the mask, and the same pool object can be initialised
        // again below.
        EXPECT_EQ(m_pool->GetDeviceMask(), 0u);
        m_rhi.Log().StopFailing("Factory.CreateShaderResourceGroupPool");

        ASSERT_EQ(m_pool->Init(m_descriptor), ResultCode::Success);
        m_rhi.Log().FailOn("Factory.CreateShaderResourceGroup", ResultCode::Fail);
        Ptr<ShaderResourceGroup> group = new ShaderResourceGroup();
        // The pool itself is fine by now; this time the failure comes from making the device
        // group, and the group must end without devices as well.
        EXPECT_EQ(m_pool->InitGroup(*group), ResultCode::Fail);
        EXPECT_EQ(group->GetDeviceMask(), 0u);
    }

    TEST_F(MultiDeviceSrgPoolTest, AGroupThatFailedOnItsSecondDeviceLeavesNoDeviceGroupInAPool)
    {
        ASSERT_EQ(m_pool->Init(m_descriptor), ResultCode::Success);
        // The device group of device 0 is made and set up in its device pool; the one of device 1 cannot be made.
        int created = 0;
        m_rhi.Log().RunOn("Factory.CreateShaderResourceGroup",
            [this, &created]
            {
                // The callback runs for each device group the factory is asked for. The failure is
                // switched on during the second request and applies to that one, after device 0
                // has already succeeded.
                if (++created == 2)
                {
                    m_rhi.Log().FailOn("Factory.CreateShaderResourceGroup", ResultCode::Fail);
                }
            });
        Ptr<ShaderResourceGroup> group = new ShaderResourceGroup();
        EXPECT_EQ(m_pool->InitGroup(*group), ResultCode::Fail);
        // Removed before the retry below, which would otherwise run the callback again. It also
        // holds a reference to a local of this test.
        m_rhi.Log().RunOn("Factory.CreateShaderResourceGroup", {});
        m_rhi.Log().StopFailing("Factory.CreateShaderResourceGroup");
        EXPECT_EQ(group->GetDeviceMask(), 0u);
        EXPECT_FALSE(group->GetDeviceShaderResourceGroup(0)) << "the group kept a device group of a pool it is not in";
        for (int deviceIndex : { 0, 1 })
        {
            // Device 0 is the telling case: its group had been added to the device pool and must
            // be taken out again when device 1 fails.
            EXPECT_EQ(m_pool->GetDeviceObject<DeviceShaderResourceGroupPool>(deviceIndex)->GetResourceCount(), 0u)
                << "device pool " << deviceIndex << " still holds a group of the failed init";
        }

        VqTest::RecordingTrace trace;
        // The same group object is used again, which works only if the failed attempt left it as
        // if it had never been initialised.
        ASSERT_EQ(m_pool->InitGroup(*group), ResultCode::Success);
        EXPECT_EQ(m_pool->GetDeviceObject<DeviceShaderResourceGroupPool>(0)->GetResourceCount(), 1u);
        group->Shutdown();
        EXPECT_EQ(m_pool->GetDeviceObject<DeviceShaderResourceGroupPool>(0)->GetResourceCount(), 0u);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
    }

    // A device pool's compile of a group is the back end's code: from there the pool may be shut down, started again
    // over one device, or let go by its last holder. The walk over the device pools ends without reading a cleared map
    // or a freed pool; the group went with the pool, so the device pools after the change have nothing to compile.
    TEST_F(MultiDeviceSrgPoolTest, APoolChangedFromADeviceCompileEndsTheWalkSoundly)
    {
        enum class Change { ShutDown, StartAgainOverOneDevice, Release };
        for (const Change change : { Change::ShutDown, Change::StartAgainOverOneDevice, Change::Release })
        {
            SCOPED_TRACE("change " + std::to_string(static_cast<int>(change)));
            // A local pool instead of m_pool, because the release case needs this pointer to be
            // the only holder.
            Ptr<ShaderResourceGroupPool> pool = new ShaderResourceGroupPool();
            ASSERT_EQ(pool->Init(m_descriptor), ResultCode::Success);
            Ptr<ShaderResourceGroup> group = new ShaderResourceGroup();
            ASSERT_EQ(pool->InitGroup(*group), ResultCode::Success);
            Ptr<TestImage> image = new TestImage;
            image->InitOnDevices(0b11, ImageDescriptor());
            ShaderResourceGroupData data(*group);
            ASSERT_TRUE(data.SetImageView(data.FindShaderInputImageIndex(VQ::Name("Albedo")), image->GetImageView(ImageViewDescriptor()).get()));
            // Runs in the middle of the compile on device 0, while the pool's walk still has
            // device 1 ahead of it.
            m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4",
                [&]
                {
                    if (change == Change::Release)
                    {
                        pool = nullptr;
                        // The pool is gone at this point, so the Shutdown and Init calls below
                        // must not be reached.
                        return;
                    }
                    pool->Shutdown();
                    if (change == Change::StartAgainOverOneDevice)
                    {
                        ShaderResourceGroupPoolDescriptor one = m_descriptor;
                        // After the restart only device 0 has a device pool, so a walk that goes
                        // on to device 1 finds no entry for it.
                        one.m_deviceMask = 0b01;
                        EXPECT_EQ(pool->Init(one), ResultCode::Success);
                    }
                });
            // A raw pointer adds no reference, so the callback's release really is the last one.
            // After the call it may dangle and is not used again.
            ShaderResourceGroupPool* walked = pool.get();
            {
                VqTest::RecordingTrace quiet; // the group's device groups are gone with the pool
                walked->CompileGroup(*group, data);
            }
            // The callback refers to locals of this iteration and must be gone before they are.
            m_rhi.Log().RunOn("SrgPool0.CompileGroupInternal 4", {});
            EXPECT_EQ(m_rhi.Log().Count("SrgPool0.CompileGroupInternal 4"), 1);
            // The walk had reached device 0 when the pool changed; a count of 0 here shows that
            // nothing of the old group was compiled on device 1.
            EXPECT_EQ(m_rhi.Log().Count("SrgPool1.CompileGroupInternal 4"), 0);
            m_rhi.Log().Clear();
            // Null after the release case; in the other two cases the pool object still exists and
            // is shut down here.
            if (pool)
            {
                pool->Shutdown();
            }
        }
    }

    // Adds an initialised pool and one initialised group, so these tests start at the point where
    // data can be compiled.
    class SrgCompileTest : public MultiDeviceSrgPoolTest
    {
    protected:
        SrgCompileTest()
        {
            // The base constructor has already filled m_descriptor, and m_group was created by its
            // initialiser before this body runs.
            EXPECT_EQ(m_pool->Init(m_descriptor), ResultCode::Success);
            EXPECT_EQ(m_pool->InitGroup(*m_group), ResultCode::Success);
        }
        // Runs before the base destructor, so the group leaves the pool before the pool is shut
        // down.
        ~SrgCompileTest() override { m_group->Shutdown(); }

        //! Data of the group with a view of a new two-device image as its albedo.
        ShaderResourceGroupData DataWithNewImage()
        {
            Ptr<TestImage> image = new TestImage;
            image->InitOnDevices(0b11, ImageDescriptor());
            // Keeps the image alive and in call order: the image of the second call is
            // m_images[1].
            m_images.push_back(image);
            ShaderResourceGroupData data(*m_group);
            EXPECT_TRUE(data.SetImageView(data.FindShaderInputImageIndex(VQ::Name("Albedo")), image->GetImageView(ImageViewDescriptor()).get()));
            return data;
        }

        const DeviceImageView* AlbedoOf(int deviceIndex)
        {
            // Reads the view out of the data the device group now holds, not out of what was
            // passed to Compile; it is null while no albedo has been set.
            const DeviceShaderResourceGroupData& data = m_group->GetDeviceShaderResourceGroup(deviceIndex)->GetData();
            return data.GetImageView(data.FindShaderInputImageIndex(VQ::Name("Albedo")), 0).get();
        }

        Ptr<ShaderResourceGroup> m_group = new ShaderResourceGroup();
        std::vector<Ptr<TestImage>> m_images;
    };

    TEST_F(SrgCompileTest, DataFromAGroupFollowsItsPool)
    {
        const ShaderResourceGroupData data(*m_group);
        EXPECT_EQ(data.GetLayout(), m_layout.get());
        EXPECT_EQ(data.GetDeviceMask(), 0b11u);
        const DeviceShaderResourceGroupData deviceData(*m_group->GetDeviceShaderResourceGroup(1));
        EXPECT_EQ(deviceData.GetLayout(), m_layout.get());
        // A group without a pool gives data with a null layout.
        EXPECT_EQ(ShaderResourceGroupData(ShaderResourceGroup()).GetLayout(), nullptr);
    }

    TEST_F(SrgCompileTest, QueuedCompilesKeepTheLastDataAndQueueOnce)
    {
        const ShaderResourceGroupData first = DataWithNewImage();
        const ShaderResourceGroupData second = DataWithNewImage();
        m_group->Compile(first, DeviceShaderResourceGroup::CompileMode::Queued);
        // No mode is given, and the checks below show that the default queues: nothing has been
        // compiled and the group counts as queued.
        m_group->Compile(second);
        EXPECT_TRUE(m_group->IsQueuedForCompile());
        // Two Compile calls on two devices still make 2 entries, not 4, since a group already
        // queued only has its data replaced.
        EXPECT_EQ(m_pool->GetGroupsToCompileCount(), 2u) << "once per device pool";
        EXPECT_EQ(m_group->GetData().GetDeviceMask(), 0b11u);
        // Each call of DataWithNewImage makes its own image, so this tells the second data from
        // the first.
        EXPECT_EQ(AlbedoOf(1), m_images[1]->GetImageView(ImageViewDescriptor())->GetDeviceImageView(1).get());
        EXPECT_EQ(Compiled(0) + Compiled(1), 0);

        m_pool->CompileGroupsBegin();
        m_pool->CompileGroupsForInterval(Interval(0, m_pool->GetGroupsToCompileCount()));
        m_pool->CompileGroupsEnd();
        EXPECT_EQ(Compiled(0), 1);
        EXPECT_EQ(Compiled(1), 1);
        EXPECT_FALSE(m_group->IsQueuedForCompile());
    }

    TEST_F(SrgCompileTest, ImmediateCompilesReachTheBackEndAtOnce)
    {
        // No CompileGroupsBegin or End is needed in this mode: the back end has been called on
        // both devices by the time Compile returns.
        m_group->Compile(DataWithNewImage(), DeviceShaderResourceGroup::CompileMode::Immediate);
        EXPECT_EQ(Compiled(0), 1);
        EXPECT_EQ(Compiled(1), 1);
        EXPECT_FALSE(m_group->IsQueuedForCompile());
    }

    TEST_F(SrgCompileTest, AnInvalidModeChangesNothing)
    {
        VqTest::RecordingTrace trace;
        // The value 2 matches neither handled mode. The message appears twice because each of the
        // two device groups refuses it.
        m_group->Compile(DataWithNewImage(), static_cast<DeviceShaderResourceGroup::CompileMode>(2));
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Invalid SRG Compile mode 2", "Invalid SRG Compile mode 2" }));
        EXPECT_FALSE(m_group->IsQueuedForCompile());
        // The refusal has to come before the data is stored or marked; otherwise a later valid
        // compile would write the rejected view.
        EXPECT_EQ(AlbedoOf(0), nullptr);
        EXPECT_FALSE(m_group->GetDeviceShaderResourceGroup(0)->IsAnyResourceTypeUpdated());
        const ShaderResourceGroupData& kept = m_group->GetData();
        EXPECT_EQ(kept.GetImageView(kept.FindShaderInputImageIndex(VQ::Name("Albedo")), 0), nullptr)
            << "the group's data names only what its device groups were given";
    }

    TEST_F(SrgCompileTest, ADeviceTheDataLacksIsSkipped)
    {
        Ptr<TestImage> image = new TestImage;
        // 0b10 selects device 1 alone, so neither the image nor the data has anything for device
        // 0.
        image->InitOnDevices(0b10, ImageDescriptor());
        ShaderResourceGroupData onlySecond(0b10, m_layout.get());
        ASSERT_TRUE(onlySecond.SetImageView(onlySecond.FindShaderInputImageIndex(VQ::Name("Albedo")), image->GetImageView(ImageViewDescriptor()).get()));
        VqTest::RecordingTrace trace;
        m_group->Compile(onlySecond);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "ShaderResourceGroupData: No DeviceShaderResourceGroupData found for device index 0\n" });
        EXPECT_FALSE(m_group->GetDeviceShaderResourceGroup(0)->IsQueuedForCompile());
        EXPECT_TRUE(m_group->GetDeviceShaderResourceGroup(1)->IsQueuedForCompile());
        // One queued device group is enough for the whole group to count as queued.
        EXPECT_TRUE(m_group->IsQueuedForCompile());
        EXPECT_NE(AlbedoOf(1), nullptr);
    }
} // namespace
