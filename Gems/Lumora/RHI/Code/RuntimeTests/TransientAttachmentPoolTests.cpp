/*
 * Drives a multi-device transient attachment pool against test device pools that log their calls
 * and can be told to fail, return nothing or run a hook in the middle of a call. A typical test
 * initialises the pool with a device mask, then runs frames as Begin, BeginScope, activations,
 * EndScope, End, and compares the returned pointers, device masks, reference counts and log. The
 * call log and the per-device descriptors are shared through the fixture, while several tests put
 * a pool of their own in its place. Reference counts stand in for a view of the cache: an object
 * held by one test pointer and by the cache counts 2, and 1 once the cache has let go. Later tests
 * turn to colliding cache keys and to device code that stops or releases the pool from inside one
 * of its own calls.
 */
#include <Lumora/RHI/Scope.h>
#include <Lumora/RHI/TransientAttachmentPool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestTransientAttachmentPool.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestDeviceTransientAttachmentPool;
    using VqTest::Rhi::TestRhiEnvironment;

    // A scope reduced to what the pool is tested with here: the device that its activations go to
    // and an id. Both are written straight into the base class's members, so no scope set-up runs.
    class DeviceScope final : public Scope
    {
    public:
        explicit DeviceScope(int deviceIndex, const char* id = "scope")
        {
            m_deviceIndex = deviceIndex;
            m_id = VQ::Name(id);
        }
    };

    // Builds a square, single-layer image description and leaves the other fields at their
    // defaults. Two calls with the same arguments therefore describe the same image, which the
    // tests of reuse across frames depend on; changing the width alone makes it a different
    // description under the same id.
    TransientImageDescriptor TransientImage(const char* id, uint32_t width)
    {
        TransientImageDescriptor descriptor;
        descriptor.m_attachmentId = VQ::Name(id);
        descriptor.m_imageDescriptor.m_size = Size(width, width, 1);
        return descriptor;
    }

    // Buffer counterpart of TransientImage: equal id and byte count give an equal description, and
    // another byte count gives a new one for the same attachment.
    TransientBufferDescriptor TransientBuffer(const char* id, uint64_t byteCount)
    {
        BufferDescriptor buffer;
        buffer.m_byteCount = byteCount;
        return TransientBufferDescriptor(VQ::Name(id), buffer);
    }

    // Copies out the logged calls that start with the prefix, in the order they were made. A
    // device's calls can be picked by pool name and method: "TransientPool1.ActivateImage" also
    // matches an entry that goes on with " hdr".
    std::vector<std::string> CallsOf(TestRhiEnvironment& rhi, const std::string& prefix)
    {
        std::vector<std::string> calls;
        for (const std::string& call : rhi.Log().Calls())
        {
            // Searching backwards from position 0 can match at the very start alone, so this is a
            // starts-with test that does not scan the rest of the string.
            if (call.rfind(prefix, 0) == 0)
            {
                calls.push_back(call);
            }
        }
        return calls;
    }

    class TransientAttachmentPoolTest : public ::testing::Test
    {
    protected:
        // Gives device 0 a memory hint heap and device 1 an image budget of 1024 bytes. Device 2
        // is left without an entry on purpose, so that a start with mask 0b111 has a descriptor to
        // fill in.
        TransientAttachmentPoolTest()
        {
            m_descriptors[0].m_heapParameters = HeapAllocationParameters(HeapMemoryHintParameters());
            m_descriptors[1].m_imageBudgetInBytes = 1024;
        }
        // Shuts down whichever pool m_pool holds at the end, since some tests replace it. It also
        // runs after a failed start or an earlier shutdown, so Shutdown has to accept a pool that
        // is already stopped.
        ~TransientAttachmentPoolTest() override { m_pool->Shutdown(); }

        // The cast is unchecked and the result is dereferenced at once, so call this after a
        // successful Init whose mask contains the device. The reference owns nothing and ends with
        // the device pool.
        TestDeviceTransientAttachmentPool& DevicePool(int deviceIndex)
        {
            return *static_cast<TestDeviceTransientAttachmentPool*>(m_pool->GetDeviceObject<DeviceTransientAttachmentPool>(deviceIndex).get());
        }

        // Declared before m_pool so that it is destroyed after it: members go in reverse order,
        // and the pool's release still finds the test devices and their log.
        TestRhiEnvironment m_rhi{ 3 };
        VQStd::unordered_map<int, TransientAttachmentPoolDescriptor> m_descriptors;
        Ptr<TransientAttachmentPool> m_pool = new TransientAttachmentPool();
    };

    // Mask 0b111 asks for devices 0, 1 and 2 while the fixture describes two of them. The expected
    // three descriptors show the gap was filled, the budget of 1024 shows a given descriptor was
    // passed on, and "Transient2" shows that a device pool's name is the pool's name followed by
    // the device index.
    TEST_F(TransientAttachmentPoolTest, InitCreatesAPoolPerDeviceAndFillsMissingDescriptors)
    {
        m_pool->SetName(VQ::Name("Transient"));
        ASSERT_EQ(m_pool->Init(0b111, m_descriptors), ResultCode::Success);
        EXPECT_EQ(m_pool->GetDescriptor().size(), 3u) << "device 2 got a default descriptor";
        EXPECT_EQ(DevicePool(1).GetDescriptor().m_imageBudgetInBytes, 1024u);
        EXPECT_EQ(DevicePool(2).GetName().GetStringView(), "Transient2");
        EXPECT_EQ(m_pool->GetStatistics().size(), 3u);
    }

    // Device 1 of three refuses to start. Its error code must come back unchanged, and device 0
    // must have no pool to offer afterwards, so a partial start leaves nothing behind.
    TEST_F(TransientAttachmentPoolTest, AFailingDevicePoolLeavesThePoolUninitialised)
    {
        m_rhi.Log().FailOn("TransientPool1.InitInternal", ResultCode::OutOfMemory);
        EXPECT_EQ(m_pool->Init(0b111, m_descriptors), ResultCode::OutOfMemory);
        EXPECT_FALSE(m_pool->IsInitialized());
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_pool->GetDeviceObject<DeviceTransientAttachmentPool>(0));
    }

    // Describes the pool to the shared lifecycle matrix as a set of callbacks and runs it once
    // with validation on and once with it off, so both settings are held to the same start and
    // stop behaviour.
    TEST_F(TransientAttachmentPoolTest, LifecycleMatrixWithValidationOnOrOff)
    {
        //! The pool and the device pool its first start made, which a second start must not replace.
        struct OwnedPool
        {
            Ptr<TransientAttachmentPool> m_pool = new TransientAttachmentPool();
            const DeviceTransientAttachmentPool* m_first = nullptr;
        };
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            VqTest::Rhi::ValidationScope scope(validation);
            VqTest::LifecycleCalls<OwnedPool> calls;
            // A new pool for each call, so no state passes from one case of the matrix to another.
            calls.make = [] { return std::make_unique<OwnedPool>(); };
            calls.start = [this](OwnedPool& owned)
            {
                const bool started = owned.m_pool->Init(0b011, m_descriptors) == ResultCode::Success;
                // Recorded on the first successful start alone. If a second start overwrote it,
                // the comparison in the state callback would compare the new device pool with
                // itself and could not notice a replacement.
                if (started && owned.m_first == nullptr)
                {
                    owned.m_first = owned.m_pool->GetDeviceObject<DeviceTransientAttachmentPool>(1).get();
                }
                return started;
            };
            calls.stop = [](OwnedPool& owned)
            {
                owned.m_pool->Shutdown();
                // Forgotten on stop, so that the next start records its own device pool and is not
                // measured against one from before the shutdown.
                owned.m_first = nullptr;
            };
            // Turns the pool's condition into text that can be compared. With devices 0 and 1
            // running and the first device pool still in place it reads "mask 3, device pool 1
            // kept". The uninitialised case returns first, before any device pool is asked for.
            calls.state = [](OwnedPool& owned)
            {
                if (!owned.m_pool->IsInitialized())
                {
                    return std::string("uninitialized");
                }
                const bool kept = owned.m_pool->GetDeviceObject<DeviceTransientAttachmentPool>(1).get() == owned.m_first;
                return "mask " + std::to_string(owned.m_pool->GetDeviceMask()) + ", device pool 1 " + (kept ? "kept" : "replaced");
            };
            calls.failingStart = [this](OwnedPool& owned)
            {
                // The failure is armed for this one Init and taken away right after it, so that
                // later ordinary starts in the matrix can succeed with the same device.
                m_rhi.Log().FailOn("TransientPool1.InitInternal", ResultCode::OutOfMemory);
                const ResultCode result = owned.m_pool->Init(0b011, m_descriptors);
                m_rhi.Log().StopFailing("TransientPool1.InitInternal");
                return result == ResultCode::Success;
            };
            VqTest::RunLifecycleMatrix(calls);
        }
    }

    // Runs one attachment through two frames on device 1, then takes its device object away, then
    // describes it anew. Together these cover routing by scope, reuse by description and the
    // release of an outdated image.
    TEST_F(TransientAttachmentPoolTest, RoutesScopesToTheirDeviceAndKeepsTheAttachmentAcrossFrames)
    {
        ASSERT_EQ(m_pool->Init(0b011, m_descriptors), ResultCode::Success);
        DeviceScope onDevice1(1, "Lighting");
        Image* first = nullptr;
        for (int frame = 0; frame < 2; ++frame)
        {
            m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
            m_pool->BeginScope(onDevice1);
            Image* image = m_pool->ActivateImage(TransientImage("hdr", 64));
            ASSERT_NE(image, nullptr);
            // Frame 0 sets the reference pointer and frame 1 keeps it, so the comparison below has
            // meaning from the second frame on.
            first = frame == 0 ? image : first;
            EXPECT_EQ(image, first) << "the same description is the same image";
            m_pool->DeactivateImage(VQ::Name("hdr"));
            m_pool->EndScope();
            m_pool->End();
        }
        // 0b010 is device 1's bit alone: although the pool runs on devices 0 and 1, the image
        // exists where a scope activated it.
        EXPECT_EQ(first->GetDeviceMask(), 0b010u);
        EXPECT_EQ(first->GetDescriptor().m_size.m_width, 64u);
        EXPECT_EQ(first->GetDeviceImage(1)->GetName().GetStringView(), "hdr");
        // Two frames give two calls: the cached image does not spare the device pool its
        // activation in the second frame.
        EXPECT_EQ(CallsOf(m_rhi, "TransientPool1.ActivateImage").size(), 2u);
        EXPECT_TRUE(CallsOf(m_rhi, "TransientPool0.ActivateImage").empty());
        // Two frames with one scope each leave one scope in the statistics, so they describe a
        // single frame and do not add up.
        EXPECT_EQ(m_pool->GetStatistics().at(1).m_scopes.size(), 1u);

        m_pool->RemoveDeviceImage(1, first);
        EXPECT_EQ(first->GetDeviceMask(), 0u);

        // A new description of the attachment is a new image; the cache lets go of the old one.
        Ptr<Image> held = first;
        // The extra reference in held keeps the old image alive through this frame. Without it the
        // image could be freed when the cache drops it, and a new image at the same address would
        // spoil the pointer comparison.
        m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
        m_pool->BeginScope(onDevice1);
        Buffer* buffer = m_pool->ActivateBuffer(TransientBuffer("counts", 256));
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetDescriptor().m_byteCount, 256u);
        EXPECT_NE(m_pool->ActivateImage(TransientImage("hdr", 128)), first);
        // A count of 1 is held itself, so the cache no longer refers to the 64-wide image once the
        // 128-wide one has taken its place.
        EXPECT_EQ(held->GetUseCount(), 1);
        m_pool->EndScope();
        m_pool->End();
    }

    // Activates between EndScope and End, where no scope is current. The refused calls use a new
    // width and byte count, so if the pool updated its cache before checking for a scope, the
    // cached objects would be replaced by a call that returns nothing.
    TEST_F(TransientAttachmentPoolTest, AnActivationRefusedOutsideAScopeLeavesTheCacheAsItWas)
    {
        ASSERT_EQ(m_pool->Init(0b001, m_descriptors), ResultCode::Success);
        DeviceScope onDevice0(0);
        m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
        m_pool->BeginScope(onDevice0);
        Ptr<Image> image = m_pool->ActivateImage(TransientImage("hdr", 64));
        Ptr<Buffer> buffer = m_pool->ActivateBuffer(TransientBuffer("counts", 256));
        m_pool->EndScope();
        ASSERT_TRUE(image && buffer);

        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(m_pool->ActivateImage(TransientImage("hdr", 128)), nullptr);
            EXPECT_EQ(m_pool->ActivateBuffer(TransientBuffer("counts", 512)), nullptr);
            // One assert for each of the two refused activations; the trace collects them so that
            // they can be counted.
            EXPECT_EQ(trace.Asserts().size(), 2u);
        }
        // Two references are expected: the test's pointer and the cache. A count of 1 would mean
        // the cache had dropped the image for a request it then turned down.
        EXPECT_EQ(image->GetUseCount(), 2) << "the refused activation put the attachment's image out of the cache";
        EXPECT_EQ(buffer->GetUseCount(), 2) << "the refused activation put the attachment's buffer out of the cache";
        m_pool->End();

        m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
        m_pool->BeginScope(onDevice0);
        // With the original descriptions the next frame gets the same two objects back, which
        // confirms through the pool what the reference counts suggested.
        EXPECT_EQ(m_pool->ActivateImage(TransientImage("hdr", 64)), image.get());
        EXPECT_EQ(m_pool->ActivateBuffer(TransientBuffer("counts", 256)), buffer.get());
        m_pool->EndScope();
        m_pool->End();
    }

    //! Every cache key equal: images and buffers of different attachments share one key.
    class CollidingTransientAttachmentPool final : public TransientAttachmentPool
    {
        // Ignores the hash it is given, so a lookup by key alone cannot tell attachments or
        // resource kinds apart.
        VQ::HashValue64 GetCacheKey(VQ::HashValue64) const override { return VQ::HashValue64(0); }
    };

    // Two images and a buffer share one key and are all attached at the same time. Deactivation
    // waits until the checks are done, so a wrongly reused object would be in use by two
    // attachments at once.
    TEST_F(TransientAttachmentPoolTest, ObjectsWhoseCacheKeysCollideAreHandedOutOnlyForTheirOwnAttachmentAndKind)
    {
        m_pool = new CollidingTransientAttachmentPool();
        ASSERT_EQ(m_pool->Init(0b011, m_descriptors), ResultCode::Success);
        DeviceScope onDevice0(0, "Lighting");
        // The second frame starts with a cache that already holds something under the shared key,
        // a state that the first activation of frame 0 does not meet.
        for (int frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame);
            m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
            m_pool->BeginScope(onDevice0);
            Image* hdr = m_pool->ActivateImage(TransientImage("hdr", 64));
            Buffer* counts = m_pool->ActivateBuffer(TransientBuffer("counts", 256));
            Image* bloom = m_pool->ActivateImage(TransientImage("bloom", 32));
            ASSERT_TRUE(hdr && counts && bloom);
            // The static type says Buffer whatever the cache returned, so the pointer is first
            // widened to Resource and then cast back by its run-time type.
            EXPECT_NE(VQ::RttiCast<Buffer>(static_cast<Resource*>(counts)), nullptr) << "an image handed out as a buffer";
            EXPECT_NE(hdr, bloom);
            EXPECT_EQ(counts->GetName(), VQ::Name("counts"));
            EXPECT_EQ(bloom->GetName(), VQ::Name("bloom"));
            EXPECT_EQ(hdr->GetName(), VQ::Name("hdr"));
            // bloom is 32 wide. If its activation had reinitialised the image that hdr still uses,
            // this width would read 32.
            EXPECT_EQ(hdr->GetDescriptor().m_size.m_width, 64u) << "the image of an attached attachment was taken over";
            for (const char* id : { "hdr", "bloom" })
            {
                m_pool->DeactivateImage(VQ::Name(id));
            }
            m_pool->DeactivateBuffer(VQ::Name("counts"));
            m_pool->EndScope();
            m_pool->End();
        }
    }

    // An attachment whose object was put out of the cache by another's colliding key kept its record of that key:
    // removing the attachment then took the other attachment's object out of the cache, which freed it while the
    // frame still had it attached.
    TEST_F(TransientAttachmentPoolTest, RemovingAnAttachmentPutOutByACollidingKeyLeavesTheOtherOneCached)
    {
        m_pool = new CollidingTransientAttachmentPool();
        ASSERT_EQ(m_pool->Init(0b011, m_descriptors), ResultCode::Success);
        DeviceScope onDevice0(0, "Lighting");
        m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
        m_pool->BeginScope(onDevice0);
        ASSERT_NE(m_pool->ActivateImage(TransientImage("hdr", 64)), nullptr);
        // Activating bloom under the same key puts hdr's image out of the cache while both
        // attachments are still attached. Holding bloom in a counted pointer makes the cache's
        // share of it visible.
        const Ptr<Image> bloom(m_pool->ActivateImage(TransientImage("bloom", 32)));
        ASSERT_NE(bloom, nullptr);
        // Removes hdr while the shared key leads to bloom, so a removal that goes by key without
        // checking the owner would hit the wrong image.
        m_pool->RemoveFromCache(VQ::Name("hdr"));
        // The test's pointer and the cache make 2.
        EXPECT_EQ(bloom->GetUseCount(), 2) << "the cache let go of bloom for hdr's removal";
        m_pool->DeactivateImage(VQ::Name("bloom"));
        m_pool->DeactivateImage(VQ::Name("hdr"));
        m_pool->EndScope();
        m_pool->End();

        m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
        m_pool->BeginScope(onDevice0);
        EXPECT_EQ(m_pool->ActivateImage(TransientImage("bloom", 32)), bloom.get()) << "bloom is the same object next frame";
        m_pool->DeactivateImage(VQ::Name("bloom"));
        m_pool->EndScope();
        m_pool->End();
        // The opposite check: removal by bloom's own name does have to work, and leaves the test's
        // pointer as the single reference.
        m_pool->RemoveFromCache(VQ::Name("bloom"));
        EXPECT_EQ(bloom->GetUseCount(), 1) << "its own removal lets it go";
    }

    // A device pool's deactivation is the back end's code: one that shuts this pool down lets go of the device pool,
    // which must not be destroyed while its own deactivation still runs.
    TEST_F(TransientAttachmentPoolTest, ADevicePoolsDeactivationMayShutThePoolDown)
    {
        for (const bool image : { true, false })
        {
            SCOPED_TRACE(image ? "image" : "buffer");
            // Each pass needs a pool of its own, because the hook shuts it down.
            m_pool = new TransientAttachmentPool();
            ASSERT_EQ(m_pool->Init(0b011, m_descriptors), ResultCode::Success);
            DeviceScope onDevice0(0, "Lighting");
            m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
            m_pool->BeginScope(onDevice0);
            // The two activations return unrelated pointer types, and a conditional expression
            // needs a common one, hence the casts to void*.
            ASSERT_TRUE(image ? static_cast<void*>(m_pool->ActivateImage(TransientImage("hdr", 64)))
                              : static_cast<void*>(m_pool->ActivateBuffer(TransientBuffer("hdr", 256))));
            // The log runs on through both passes, so the buffer pass starts with the image pass's
            // destruction already counted. The checks below therefore compare differences.
            const int destroyedBefore = m_rhi.Log().Count("Destroyed.TransientPool0");
            // Starts at -1 so that a hook that did not run fails the check for 0 and is not
            // mistaken for a pass.
            int destroyedInItsCall = -1;
            const std::string hook = std::string("TransientPool0.") + (image ? "DeactivateImage hdr" : "DeactivateBuffer hdr");
            // The hook runs inside the device pool's own deactivation, and counts destructions
            // right after Shutdown returns, while that call is still on the stack.
            m_rhi.Log().RunOn(hook,
                [&]
                {
                    m_pool->Shutdown();
                    destroyedInItsCall = m_rhi.Log().Count("Destroyed.TransientPool0") - destroyedBefore;
                });
            image ? m_pool->DeactivateImage(VQ::Name("hdr")) : m_pool->DeactivateBuffer(VQ::Name("hdr"));
            // The hook refers to locals of this pass, so it must be gone from the log before they
            // are.
            m_rhi.Log().RunOn(hook, {});
            EXPECT_EQ(destroyedInItsCall, 0) << "a device pool was destroyed inside its own deactivation";
            // Kept alive during the call, the device pool must still go once the call is over: 0
            // inside and 1 afterwards.
            EXPECT_EQ(m_rhi.Log().Count("Destroyed.TransientPool0") - destroyedBefore, 1) << "the device pool goes with the shut-down";
            EXPECT_FALSE(m_pool->IsInitialized());
            m_pool->EndScope();
        }
    }

    // Three frames on device 0: one that backs "kept", one without allocation and one with it, the
    // last two with a device pool that returns nothing. The same empty answer has to be read
    // differently depending on the compile flags.
    TEST_F(TransientAttachmentPoolTest, WithoutAllocationAnImageKeepsWhatItHadOrIsDropped)
    {
        ASSERT_EQ(m_pool->Init(0b011, m_descriptors), ResultCode::Success);
        DeviceScope onDevice0(0);
        m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
        m_pool->BeginScope(onDevice0);
        Image* kept = m_pool->ActivateImage(TransientImage("kept", 32));
        m_pool->EndScope();
        m_pool->End();
        ASSERT_NE(kept, nullptr);

        // Set after the first frame, so that "kept" already has a device image while "fresh" will
        // have none.
        DevicePool(0).m_returnNothing = true;
        m_pool->Begin(TransientAttachmentPoolCompileFlags::TrackStatistics | TransientAttachmentPoolCompileFlags::NoResourceAllocation);
        m_pool->BeginScope(onDevice0);
        // In a frame without allocation an empty answer is no failure for an image that already
        // has something on this device; "fresh" below has nothing to fall back on and gives null.
        EXPECT_EQ(m_pool->ActivateImage(TransientImage("kept", 32)), kept);
        EXPECT_TRUE(kept->GetDeviceImage(0));
        EXPECT_EQ(m_pool->ActivateImage(TransientImage("fresh", 32)), nullptr);
        m_pool->EndScope();
        m_pool->End();

        // With allocation, a device that backs nothing loses the image's device object.
        m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
        m_pool->BeginScope(onDevice0);
        EXPECT_EQ(m_pool->ActivateImage(TransientImage("kept", 32)), nullptr);
        m_pool->EndScope();
        m_pool->End();
    }

    // Device 0 was described with a memory hint heap and device 1 was not. The log must show a
    // hint in one of four cases: device 0 in the frame that allocates.
    TEST_F(TransientAttachmentPoolTest, OnlyMemoryHintDevicesGetAHintAndNeverWithoutAllocation)
    {
        ASSERT_EQ(m_pool->Init(0b011, m_descriptors), ResultCode::Success);
        m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
        m_pool->Begin(TransientAttachmentPoolCompileFlags::NoResourceAllocation);
        std::vector<std::string> device0 = CallsOf(m_rhi, "TransientPool0.BeginInternal");
        std::vector<std::string> device1 = CallsOf(m_rhi, "TransientPool1.BeginInternal");
        EXPECT_EQ(device0, (std::vector<std::string>{ "TransientPool0.BeginInternal hint", "TransientPool0.BeginInternal no hint" }));
        EXPECT_EQ(device1, (std::vector<std::string>{ "TransientPool1.BeginInternal no hint", "TransientPool1.BeginInternal no hint" }));
        // The flags reported are those of the latest Begin, not of the first.
        EXPECT_EQ(m_pool->GetCompileFlags(), TransientAttachmentPoolCompileFlags::NoResourceAllocation);
    }
    // An attachment used on two devices whose memory one device cannot give any more: that device's activation
    // fails. The image lived on the other device, so it came back as the answer for the failing device, still with
    // the failing device's bit and no device object behind it, and the frame used it there.
    TEST_F(TransientAttachmentPoolTest, AnActivationThatFailsOnOneDeviceIsAFailureThereOnly)
    {
        ASSERT_EQ(m_pool->Init(0b011, m_descriptors), ResultCode::Success);
        DeviceScope onDevice0(0, "Shadows");
        DeviceScope onDevice1(1, "Lighting");
        struct Case
        {
            const char* m_name;
            bool m_image;
        };
        // Both kinds run on the same pool with the same id "hdr", so the buffer pass also follows
        // an image of that name.
        for (const Case& c : { Case{ "image", true }, Case{ "buffer", false } })
        {
            SCOPED_TRACE(c.m_name);
            // Widening both results to Resource lets the image and buffer cases share the mask and
            // device object checks.
            const auto activate = [&]() -> Resource*
            {
                return c.m_image ? static_cast<Resource*>(m_pool->ActivateImage(TransientImage("hdr", 64)))
                                 : static_cast<Resource*>(m_pool->ActivateBuffer(TransientBuffer("hdr", 256)));
            };
            Resource* onBoth = nullptr;
            for (int frame = 0; frame < 2; ++frame)
            {
                // Set before Begin: in frame 0 device 1 backs the attachment, in frame 1 it does
                // not, while device 0 backs it in both.
                DevicePool(1).m_returnNothing = frame == 1;
                m_pool->Begin(TransientAttachmentPoolCompileFlags::None);
                m_pool->BeginScope(onDevice0);
                Resource* first = activate();
                m_pool->EndScope();
                m_pool->BeginScope(onDevice1);
                Resource* second = activate();
                m_pool->EndScope();
                m_pool->End();
                ASSERT_NE(first, nullptr);
                if (frame == 0)
                {
                    EXPECT_EQ(second, first) << "one object for the attachment on both devices";
                    // 0b011 joins device 0's bit from the first scope and device 1's from the
                    // second on one object.
                    EXPECT_EQ(first->GetDeviceMask(), 0b011u);
                    onBoth = first;
                    continue;
                }
                EXPECT_EQ(first, onBoth);
                EXPECT_EQ(second, nullptr) << "device 1 backs nothing";
                // Device 1's bit is gone and device 0's stays, so the failure costs the resource
                // its place on the failing device and leaves the other usable.
                EXPECT_EQ(first->GetDeviceMask(), 0b001u);
                VqTest::RecordingTrace quiet;
                EXPECT_FALSE(first->GetDeviceObject<DeviceObject>(1));
                EXPECT_TRUE(first->GetDeviceObject<DeviceObject>(0));
            }
            DevicePool(1).m_returnNothing = false;
        }
    }
} // namespace

namespace
{
    // A device pool's activation is the back end's code, as its begin is: it may shut the pool down or let go of
    // its last reference. The object the activation was for is gone with the cache then, and must not be handed out.
    TEST_F(TransientAttachmentPoolTest, APoolStoppedOrReleasedFromADeviceActivationHandsOutNothing)
    {
        // Runs four cases: image or buffer, each with the pool shut down, or shut down and then
        // released as well.
        for (const bool images : { true, false })
        {
            for (const bool release : { false, true })
            {
                SCOPED_TRACE(std::string(images ? "image" : "buffer") + (release ? ", released" : ", shut down"));
                m_pool = new TransientAttachmentPool();
                ASSERT_EQ(m_pool->Init(0b010, m_descriptors), ResultCode::Success);
                // A second reference besides m_pool, so the hook decides when the test's last one
                // goes. In the shut-down cases it keeps the pool alive to the end of the pass.
                Ptr<TransientAttachmentPool> driver = m_pool;
                const std::string call = std::string("TransientPool1.") + (images ? "ActivateImage" : "ActivateBuffer") + " hdr";
                m_rhi.Log().RunOn(call,
                    [&]()
                    {
                        // Runs in the middle of the device's activation. In the release cases
                        // m_pool moves on to a new pool and driver is cleared, which leaves the
                        // running activation without a reference from the test.
                        m_pool->Shutdown();
                        if (release)
                        {
                            m_pool = new TransientAttachmentPool();
                            driver = nullptr;
                        }
                    });
                DeviceScope onDevice1(1);
                // A plain pointer, because driver may be cleared during the call. After the
                // activation returns the pool may no longer exist, so neither EndScope nor End is
                // called on it.
                TransientAttachmentPool* pool = driver.get();
                pool->Begin(TransientAttachmentPoolCompileFlags::None);
                pool->BeginScope(onDevice1);
                if (images)
                {
                    EXPECT_EQ(pool->ActivateImage(TransientImage("hdr", 64)), nullptr);
                }
                else
                {
                    EXPECT_EQ(pool->ActivateBuffer(TransientBuffer("hdr", 256)), nullptr);
                }
                // Removed before driver and release, which the hook refers to, go out of scope.
                m_rhi.Log().RunOn(call, nullptr);
            }
        }
    }
} // namespace

namespace
{
    // A device pool's start is the back end's code too: a pool stopped from it is not reported started.
    TEST_F(TransientAttachmentPoolTest, APoolStoppedFromADevicePoolsStartReportsItsStartFailed)
    {
        // Device 0's start stops the whole pool while Init still has device 1 ahead of it.
        m_rhi.Log().RunOn("TransientPool0.InitInternal", [&]() { m_pool->Shutdown(); });
        const ResultCode result = m_pool->Init(0b011, m_descriptors);
        // The hook has to go before the retry below, or it would stop the pool a second time.
        m_rhi.Log().RunOn("TransientPool0.InitInternal", nullptr);
        EXPECT_NE(result, ResultCode::Success);
        EXPECT_FALSE(m_pool->IsInitialized());
        EXPECT_TRUE(m_pool->GetStatistics().empty()) << "device pools were left behind in a stopped pool";
        // Starting the same pool object again must give two device pools, which shows that the
        // interrupted start left no state in the way.
        EXPECT_EQ(m_pool->Init(0b011, m_descriptors), ResultCode::Success) << "the pool starts again";
        EXPECT_EQ(m_pool->GetStatistics().size(), 2u);
    }
} // namespace
