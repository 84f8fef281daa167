/*
 * Exercises SetBindlessViews, which records a group of image views and the buffer of their indices
 * under a shader input and slot, in its single-device and multi-device forms. The fixture supplies
 * two devices, a layout with one raw buffer input, and pools for the index buffer. Tests give the
 * image views known read and read-write indices, record them, and compare the caller's index
 * arrays, the stored entry and the collected trace messages with what the access flags call for.
 * Buffers join their pools before views are taken from them, and references in the fixture are
 * dropped before the pools shut down. The later tests check lifetime: an entry may be the last
 * holder of the very views being recorded again.
 */
#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>

#include <Lumora/RHI/ResourcePool.h>
#include <Lumora/RHI/ShaderResourceGroupData.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    //! Where indirect buffers live: a device pool with a buffer pool descriptor of a heap level.
    class IndirectBufferDevicePool final : public DeviceResourcePool
    {
    public:
        // Sets the heap level before Init passes the descriptor on. The level decides whether
        // SetBindlessViews accepts an indirect buffer from this pool silently or reports it.
        explicit IndirectBufferDevicePool(HeapMemoryLevel level) { m_descriptor.m_heapMemoryLevel = level; }
        const ResourcePoolDescriptor& GetDescriptor() const override { return m_descriptor; }
        void ComputeFragmentation() const override {}
        // The callback only reports success, so the pool has no backing memory of its own; the
        // tests need its descriptor and its bookkeeping.
        ResultCode Init(Device& device) { return DeviceResourcePool::Init(device, m_descriptor, [] { return ResultCode::Success; }); }
        ResultCode Add(DeviceResource& buffer) { return InitResource(&buffer, [] { return ResultCode::Success; }); }

    private:
        BufferPoolDescriptor m_descriptor;
    };

    class IndirectBufferPool final : public ResourcePool
    {
    public:
        const ResourcePoolDescriptor& GetDescriptor() const override { return m_descriptor; }
        void Shutdown() override { ResourcePool::Shutdown(); }
        ResultCode Init() { return ResourcePool::Init(MultiDevice::AllDevices, [] { return ResultCode::Success; }); }
        // Initialises the multi-device buffer inside the pool's callback, with the pool's own
        // device mask, so the pool's Init has to come first. The device buffers are not placed in
        // the fixture's device pools here; each test adds them to m_devicePools itself.
        ResultCode Add(TestBuffer& buffer, const BufferDescriptor& descriptor)
        {
            return InitResource(&buffer, [&] {
                buffer.InitOnDevices(GetDeviceMask(), descriptor);
                return ResultCode::Success;
            });
        }

    private:
        BufferPoolDescriptor m_descriptor;
    };

    // Shared setup for the tests: a two-device environment, the layout and its input index, one
    // device pool per device and one multi-device buffer pool. The helpers hand out plain pointers
    // whose objects stay alive through m_keep.
    class BindlessTest : public ::testing::Test
    {
    protected:
        BindlessTest()
        {
            m_layout = ShaderResourceGroupLayout::Create();
            m_layout->AddShaderInput(ShaderInputBufferDescriptor(
                VQ::Name("Indices"), ShaderInputBufferAccess::Read, ShaderInputBufferType::Raw, 1, 4, 0, 0));
            m_layout->SetBindingSlot(0);
            // EXPECT is used because the fatal ASSERT forms of GoogleTest return from the function
            // and cannot be used in a constructor. The input index is then looked up in the
            // finalized layout.
            EXPECT_TRUE(m_layout->Finalize());
            m_indices = m_layout->FindShaderInputBufferIndex(VQ::Name("Indices"));
            for (int device = 0; device < 2; ++device)
            {
                // Device heap level is the accepted case for an indirect buffer, so tests that use
                // these pools can expect an empty assert list. The host-level case builds its own
                // pool.
                m_devicePools[device] = new IndirectBufferDevicePool(HeapMemoryLevel::Device);
                EXPECT_EQ(m_devicePools[device]->Init(m_rhi.Device(device)), ResultCode::Success);
            }
            EXPECT_EQ(m_pool->Init(), ResultCode::Success);
        }
        ~BindlessTest() override
        {
            // Members are destroyed only after this body ends, so without the clear the kept
            // buffers and views would still be referenced while their pools shut down.
            m_keep.clear();
            m_pool->Shutdown();
            for (auto& pool : m_devicePools)
            {
                pool->Shutdown();
            }
        }

        //! A buffer that holds the index view whole.
        static BufferDescriptor IndexBufferDescriptor()
        {
            BufferDescriptor descriptor;
            descriptor.m_bindFlags = BufferBindFlags::ShaderRead;
            // 64 indices of 4 bytes give 256 bytes, which is the size that IndexViewDescriptor
            // covers with 64 elements of 4 bytes. Change both together.
            descriptor.m_byteCount = 64 * 4;
            return descriptor;
        }

        BufferViewDescriptor IndexViewDescriptor() const
        {
            BufferViewDescriptor descriptor;
            descriptor.m_elementCount = 64;
            descriptor.m_elementSize = 4;
            // One unsigned 32-bit value per element, which matches the element size of 4 and the
            // uint32_t arrays the tests pass for the indices.
            descriptor.m_elementFormat = Format::R32_UINT;
            return descriptor;
        }

        // Builds an index buffer in the given pool and returns its view. The buffer gets its
        // descriptor before it joins the pool, and the view is taken after that. The result is a
        // plain pointer: it stays valid while m_keep, or some other holder, keeps a reference.
        const DeviceBufferView* DeviceIndirectBuffer(IndirectBufferDevicePool& pool)
        {
            Ptr<TestDeviceBuffer> buffer(new TestDeviceBuffer);
            buffer->SetDescriptor(IndexBufferDescriptor());
            EXPECT_EQ(pool.Add(*buffer), ResultCode::Success);
            Ptr<DeviceResourceView> view = buffer->GetResourceView(IndexViewDescriptor());
            m_keep.push_back(buffer.get());
            m_keep.push_back(view.get());
            return static_cast<const DeviceBufferView*>(view.get());
        }

        // Makes an image on device 0 and stamps its view with the two indices. Callers choose
        // different values for them, so the number written back shows which access was used. As
        // with the buffer helper, m_keep holds the references behind the returned pointer.
        const DeviceImageView* DeviceImage(uint32_t readIndex, uint32_t readWriteIndex)
        {
            Ptr<TestDeviceImage> image(new TestDeviceImage);
            image->Init(m_rhi.Device(0));
            Ptr<DeviceResourceView> view = image->GetResourceView(ImageViewDescriptor());
            static_cast<TestDeviceImageView*>(view.get())->SetBindlessIndices(readIndex, readWriteIndex);
            m_keep.push_back(image.get());
            m_keep.push_back(view.get());
            return static_cast<const DeviceImageView*>(view.get());
        }

        // Declared first, so it is constructed before the pools and destroyed after the other
        // members, which leaves the devices alive while the pools and kept objects go away.
        TestRhiEnvironment m_rhi{ 2 };
        VQStd::intrusive_ptr<ShaderResourceGroupLayout> m_layout;
        ShaderInputBufferIndex m_indices;
        std::array<Ptr<IndirectBufferDevicePool>, 2> m_devicePools;
        Ptr<IndirectBufferPool> m_pool{ new IndirectBufferPool };
        // Holds references for the plain pointers that the helpers return. A test that clears it
        // must not use those pointers afterwards unless something else still holds the objects.
        std::vector<Ptr<Object>> m_keep;
    };

    // Flags are applied per view: view 0 is read-only and yields its read index 10, view 1 is
    // read-write and yields 21. The entry has a single type for both, and the last flag, false,
    // makes it ReadWriteTexture.
    TEST_F(BindlessTest, IndicesFollowEachViewsAccessAndTheEntryTakesTheLastKind)
    {
        DeviceShaderResourceGroupData data(m_layout.get());
        const DeviceBufferView* indirect = DeviceIndirectBuffer(*m_devicePools[0]);
        const std::vector<const DeviceImageView*> views = { DeviceImage(10, 11), DeviceImage(20, 21) };
        const bool readOnly[] = { true, false };
        uint32_t indices[2] = { 0, 0 };

        VqTest::RecordingTrace trace;
        data.SetBindlessViews(m_indices, indirect, views, indices, readOnly, 0);
        EXPECT_EQ(indices[0], 10u);
        EXPECT_EQ(indices[1], 21u);
        ASSERT_EQ(data.GetBindlessViewsSize(), 1u);
        const auto& entry = data.GetBindlessResourceViews().at(BindlessViewKey(m_indices, 0));
        EXPECT_EQ(entry.m_bindlessResourceType, BindlessResourceType::ReadWriteTexture);
        // A fatal check, because element 1 is accessed right after it.
        ASSERT_EQ(entry.m_resources.size(), 2u);
        EXPECT_EQ(entry.m_resources[1].get(), views[1]);
        // The same call also binds the indirect buffer view to the shader input, at array element
        // 0.
        EXPECT_EQ(data.GetBufferView(m_indices, 0).get(), indirect);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Passes a null index array throughout, so only the recorded entries matter. The key is the
    // pair of input and slot.
    TEST_F(BindlessTest, EntriesAreKeyedByInputAndSlot)
    {
        DeviceShaderResourceGroupData data(m_layout.get());
        const DeviceBufferView* indirect = DeviceIndirectBuffer(*m_devicePools[0]);
        const std::vector<const DeviceImageView*> first = { DeviceImage(1, 2), DeviceImage(3, 4) };
        const std::vector<const DeviceImageView*> second = { DeviceImage(5, 6) };
        const bool two[] = { true, true };
        const bool one[] = { true };
        data.SetBindlessViews(m_indices, indirect, first, nullptr, two, 0);
        // Recording slot 0 again replaces its contents: two views followed by one leave one view
        // in one entry, not three views or two entries.
        data.SetBindlessViews(m_indices, indirect, second, nullptr, one, 0);
        ASSERT_EQ(data.GetBindlessViewsSize(), 1u);
        EXPECT_EQ(data.GetBindlessResourceViews().at(BindlessViewKey(m_indices, 0)).m_resources.size(), 1u);

        // The same input with another slot is a new key, so the number of entries grows to 2.
        data.SetBindlessViews(m_indices, indirect, second, nullptr, one, 1);
        EXPECT_EQ(data.GetBindlessViewsSize(), 2u);

        // An empty list still creates an entry. With no view to give it a type it reads Count, and
        // it holds no resources.
        data.SetBindlessViews(m_indices, indirect, std::span<const DeviceImageView* const>(), nullptr, {}, 2);
        const auto& empty = data.GetBindlessResourceViews().at(BindlessViewKey(m_indices, 2));
        EXPECT_EQ(empty.m_bindlessResourceType, BindlessResourceType::Count);
        EXPECT_TRUE(empty.m_resources.empty());
        EXPECT_EQ(data.GetBufferView(m_indices, 0).get(), indirect);
    }

    // Two problems in one call: the index buffer lies in a host-level pool, and two views come
    // with one flag. Both are reported, yet the call still records what it can.
    TEST_F(BindlessTest, HostMemoryIndirectBufferAndMissingFlagsAreReported)
    {
        Ptr<IndirectBufferDevicePool> hostPool(new IndirectBufferDevicePool(HeapMemoryLevel::Host));
        ASSERT_EQ(hostPool->Init(m_rhi.Device(0)), ResultCode::Success);
        DeviceShaderResourceGroupData data(m_layout.get());
        const DeviceBufferView* indirect = DeviceIndirectBuffer(*hostPool);
        const std::vector<const DeviceImageView*> views = { DeviceImage(1, 2), DeviceImage(3, 4) };
        const bool readOnly[] = { false };
        // The second element starts at 77 so that a write for the view without a flag would show.
        uint32_t indices[2] = { 0, 77 };

        VqTest::RecordingTrace trace;
        data.SetBindlessViews(m_indices, indirect, views, indices, readOnly, 0);
        // Comparing the whole vector fixes the number and the order of the messages, so an extra
        // assert would fail the test too.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{
                                       "Indirect buffer that contains indices to the bindless resource views should be device as that is "
                                       "protected against triple buffering.",
                                       "Mismatch sizes. For each view we need to know if it is read only or readwrite",
                                   }));
        // The view without a flag is left out; the others are recorded.
        EXPECT_EQ(data.GetBindlessResourceViews().at(BindlessViewKey(m_indices, 0)).m_resources.size(), 1u);
        // View 0 has the flag false and gets its read-write index 2. View 1 has no flag, so its
        // element keeps 77.
        EXPECT_EQ(indices[0], 2u);
        EXPECT_EQ(indices[1], 77u);
        // hostPool is local and is gone before the fixture's destructor clears m_keep, so the kept
        // references are dropped here, ahead of its shutdown.
        m_keep.clear();
        hostPool->Shutdown();
    }

    // Indices are written per device, and only for devices listed in the map, while the views
    // themselves are recorded on both devices.
    TEST_F(BindlessTest, EachDeviceWritesOnlyTheIndicesAskedOfIt)
    {
        Ptr<TestBuffer> buffer(new TestBuffer);
        ASSERT_EQ(m_pool->Add(*buffer, IndexBufferDescriptor()), ResultCode::Success);
        for (int device = 0; device < 2; ++device)
        {
            // Each device buffer also joins the pool of its own device, whose device heap level
            // keeps the indirect buffer check quiet.
            ASSERT_EQ(m_devicePools[device]->Add(*buffer->GetDeviceBuffer(device)), ResultCode::Success);
        }
        Ptr<ResourceView> indirect = buffer->GetResourceView(IndexViewDescriptor());

        Ptr<TestImage> image(new TestImage);
        image->InitOnDevices(MultiDevice::AllDevices, ImageDescriptor());
        Ptr<ResourceView> view = image->GetResourceView(ImageViewDescriptor());
        const auto* imageView = static_cast<const ImageView*>(view.get());
        for (uint32_t device = 0; device < 2; ++device)
        {
            // Indices differ by device as well as by access: device 0 gets 100 and 200, device 1
            // gets 101 and 201. A value taken from the wrong device would therefore be visible.
            const_cast<TestDeviceImageView*>(static_cast<const TestDeviceImageView*>(imageView->GetDeviceImageView(device).get()))
                ->SetBindlessIndices(100 + device, 200 + device);
        }

        ShaderResourceGroupData data(MultiDevice::AllDevices, m_layout.get());
        uint32_t deviceZero[1] = { 5 };
        uint32_t deviceOne[1] = { 5 };
        const bool readOnly[] = { true };
        const std::vector<const ImageView*> views = { imageView };
        VqTest::RecordingTrace trace;
        // The map names device 1 alone. The flag is true, so its array receives the read index 100
        // + 1 = 101, and device 0 has no array to fill.
        data.SetBindlessViews(m_indices, static_cast<const BufferView*>(indirect.get()), views, { { 1, deviceOne } }, readOnly, 0);
        EXPECT_EQ(deviceZero[0], 5u);
        EXPECT_EQ(deviceOne[0], 101u);
        EXPECT_TRUE(trace.Asserts().empty());

        // The multi-device data keeps an entry of its own, which holds the multi-device view
        // rather than a device view.
        const auto& own = data.GetBindlessResourceViews().at(BindlessViewKey(m_indices, 0));
        EXPECT_EQ(own.m_bindlessResourceType, BindlessResourceType::ReadTexture);
        ASSERT_EQ(own.m_resources.size(), 1u);
        EXPECT_EQ(own.m_resources[0].get(), imageView);
        for (int device = 0; device < 2; ++device)
        {
            const auto& deviceData = data.GetDeviceShaderResourceGroupData(device);
            // Device 0 has its entry although no indices were asked of it: recording does not
            // depend on the index map.
            EXPECT_EQ(deviceData.GetBindlessViewsSize(), 1u);
            EXPECT_EQ(deviceData.GetBufferView(m_indices, 0).get(),
                static_cast<const BufferView*>(indirect.get())->GetDeviceBufferView(device).get());
        }
        EXPECT_EQ(data.GetBufferView(m_indices, 0).get(), indirect.get());
        image->Shutdown();
    }

    TEST_F(BindlessTest, AViewWithoutAResourceOnADeviceWritesNoIndexThere)
    {
        // The image lives on device 0 only: device 1 has no device view to read an index from, so its index is left
        // as it was (and reported) instead of being read through a null view.
        Ptr<TestBuffer> buffer(new TestBuffer);
        ASSERT_EQ(m_pool->Add(*buffer, IndexBufferDescriptor()), ResultCode::Success);
        for (int device = 0; device < 2; ++device)
        {
            ASSERT_EQ(m_devicePools[device]->Add(*buffer->GetDeviceBuffer(device)), ResultCode::Success);
        }
        Ptr<ResourceView> indirect = buffer->GetResourceView(IndexViewDescriptor());
        Ptr<TestImage> image(new TestImage);
        // Mask 0b01 selects device 0, while the group data below covers both devices.
        image->InitOnDevices(0b01, ImageDescriptor());
        Ptr<ResourceView> view = image->GetResourceView(ImageViewDescriptor());
        const auto* imageView = static_cast<const ImageView*>(view.get());
        const_cast<TestDeviceImageView*>(static_cast<const TestDeviceImageView*>(imageView->GetDeviceImageView(0).get()))
            ->SetBindlessIndices(100, 200);

        ShaderResourceGroupData data(MultiDevice::AllDevices, m_layout.get());
        uint32_t deviceZero[2] = { 5, 5 };
        uint32_t deviceOne[2] = { 5, 5 };
        const bool readOnly[] = { true, false };
        // The second view is null everywhere, the first only on device 1. All four array elements
        // start at 5, so the untouched ones can be told from the written one.
        const std::vector<const ImageView*> views = { imageView, nullptr };
        VqTest::RecordingTrace trace;
        data.SetBindlessViews(m_indices, static_cast<const BufferView*>(indirect.get()), views, { { 0, deviceZero }, { 1, deviceOne } },
            readOnly, 0);
        EXPECT_EQ(deviceZero[0], 100u);
        EXPECT_EQ(deviceZero[1], 5u) << "a null view has no index";
        EXPECT_EQ(deviceOne[0], 5u);
        EXPECT_EQ(deviceOne[1], 5u);
        const std::vector<std::string> asserts = trace.Asserts();
        // View 1 is missing on both devices and is reported twice; view 0 is missing on device 1
        // only and is reported once. That leaves a single write, the read index 100 for view 0 on
        // device 0.
        EXPECT_EQ(std::count(asserts.begin(), asserts.end(), "Bindless view 1 is null: its index is not written."), 2);
        EXPECT_EQ(std::count(asserts.begin(), asserts.end(), "Bindless view 0 is null: its index is not written."), 1);
        image->Shutdown();
    }
} // namespace

namespace
{
    using namespace VQ::RHI;

    //! A view that says when it is destroyed: the data's entry is its only holder in the test below.
    class WatchedImageView final : public DeviceImageView
    {
    public:
        explicit WatchedImageView(bool& destroyed)
            : m_destroyed(destroyed)
        {
        }
        ~WatchedImageView() override { m_destroyed = true; }

    private:
        ResultCode InitInternal(Device&, const DeviceResource&) override { return ResultCode::Success; }
        void ShutdownInternal() override {}
        ResultCode InvalidateInternal() override { return ResultCode::Success; }

        // The destructor writes through this reference, so the flag has to outlive the view.
        bool& m_destroyed;
    };

    TEST_F(BindlessTest, RecordingTheEntrysOwnViewsAgainKeepsThemAlive)
    {
        // The views are taken by plain pointer: a caller that records again what an entry holds (to change the
        // access, say) hands over views whose last reference is that entry's.
        DeviceShaderResourceGroupData data(m_layout.get());
        const DeviceBufferView* indirect = DeviceIndirectBuffer(*m_devicePools[0]);
        bool destroyed = false;
        {
            // The inner scope ends the local reference, after which the entry alone keeps the view
            // alive.
            Ptr<WatchedImageView> view(new WatchedImageView(destroyed));
            const std::vector<const DeviceImageView*> views = { view.get() };
            const bool readOnly[] = { true };
            data.SetBindlessViews(m_indices, indirect, views, nullptr, readOnly, 0);
        }
        // This reference is read again after the next recording, so the test relies on the same
        // key being updated in place.
        const auto& entry = data.GetBindlessResourceViews().at(BindlessViewKey(m_indices, 0));
        ASSERT_EQ(entry.m_resources.size(), 1u);
        // A plain pointer adds no reference, so the view's life still hangs on the entry.
        const DeviceImageView* held = static_cast<const DeviceImageView*>(entry.m_resources[0].get());

        const std::vector<const DeviceImageView*> again = { held };
        const bool readWrite[] = { false };
        // The new reference must be taken before the old one is released. In the other order the
        // count would reach zero in between, the flag would turn true and held would dangle.
        data.SetBindlessViews(m_indices, indirect, again, nullptr, readWrite, 0);
        EXPECT_FALSE(destroyed);
        ASSERT_EQ(entry.m_resources.size(), 1u);
        EXPECT_EQ(entry.m_resources[0].get(), held);
        EXPECT_EQ(entry.m_bindlessResourceType, BindlessResourceType::ReadWriteTexture);

        // Recording an empty list drops the last reference. The flag turning true now also shows
        // that the view had not survived earlier through a stray extra reference.
        data.SetBindlessViews(m_indices, indirect, std::span<const DeviceImageView* const>(), nullptr, {}, 0);
        EXPECT_TRUE(destroyed) << "the entry's reference is released once the view is no longer recorded";
    }
} // namespace

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    // The multi-device form gathers each view's device views before it records anything: views whose last holder
    // is the entry itself, recorded again (once and twice over), must live through both levels' records.
    TEST_F(BindlessTest, RecordingAMultiDeviceEntrysOwnViewsAgainKeepsThemAlive)
    {
        Ptr<TestBuffer> buffer(new TestBuffer);
        ASSERT_EQ(m_pool->Add(*buffer, IndexBufferDescriptor()), ResultCode::Success);
        for (int device = 0; device < 2; ++device)
        {
            ASSERT_EQ(m_devicePools[device]->Add(*buffer->GetDeviceBuffer(device)), ResultCode::Success);
        }
        Ptr<ResourceView> indirect = buffer->GetResourceView(IndexViewDescriptor());
        const auto* indirectView = static_cast<const BufferView*>(indirect.get());

        Ptr<TestImage> image(new TestImage);
        image->InitOnDevices(MultiDevice::AllDevices, ImageDescriptor());
        ShaderResourceGroupData data(MultiDevice::AllDevices, m_layout.get());
        {
            Ptr<ResourceView> view = image->GetResourceView(ImageViewDescriptor());
            const std::vector<const ImageView*> views = { static_cast<const ImageView*>(view.get()) };
            const bool readOnly[] = { true };
            // An empty map asks for no indices on either device. When the scope ends, the local
            // reference to the view goes and the recorded data is what still holds it.
            data.SetBindlessViews(m_indices, indirectView, views, {}, readOnly, 0);
        }
        const auto& entry = data.GetBindlessResourceViews().at(BindlessViewKey(m_indices, 0));
        ASSERT_EQ(entry.m_resources.size(), 1u);
        const auto* held = static_cast<const ImageView*>(entry.m_resources[0].get());
        for (uint32_t device = 0; device < 2; ++device)
        {
            // The device views are reached through the held view and get their indices before the
            // second recording, the first one that asks for them: 10 and 20 on device 0, 11 and 21
            // on device 1.
            const_cast<TestDeviceImageView*>(static_cast<const TestDeviceImageView*>(held->GetDeviceImageView(device).get()))
                ->SetBindlessIndices(10 + device, 20 + device);
        }

        uint32_t deviceZero[2] = {};
        uint32_t deviceOne[2] = {};
        // The same view twice with opposite flags: duplicates are kept as separate elements, and
        // each follows its own flag.
        const std::vector<const ImageView*> twice = { held, held };
        const bool access[] = { false, true };
        VqTest::RecordingTrace trace;
        data.SetBindlessViews(m_indices, indirectView, twice, { { 0, deviceZero }, { 1, deviceOne } }, access, 0);
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_TRUE(trace.Errors().empty());
        ASSERT_EQ(entry.m_resources.size(), 2u);
        EXPECT_EQ(entry.m_resources[1].get(), held);
        // The last flag is true, so the entry becomes ReadTexture even though its first element
        // was recorded as read-write.
        EXPECT_EQ(entry.m_bindlessResourceType, BindlessResourceType::ReadTexture);
        // Element 0 is read-write and element 1 read-only, so device 0 receives 20 then 10, and
        // device 1 receives 21 then 11.
        EXPECT_EQ(deviceZero[0], 20u);
        EXPECT_EQ(deviceZero[1], 10u);
        EXPECT_EQ(deviceOne[0], 21u);
        EXPECT_EQ(deviceOne[1], 11u);
        for (int device = 0; device < 2; ++device)
        {
            const auto& deviceEntry =
                data.GetDeviceShaderResourceGroupData(device).GetBindlessResourceViews().at(BindlessViewKey(m_indices, 0));
            ASSERT_EQ(deviceEntry.m_resources.size(), 2u);
            // Matching pointers show that the device entry refers to the device view that the held
            // view still owns, not to a new one.
            EXPECT_EQ(deviceEntry.m_resources[0].get(), held->GetDeviceImageView(device).get());
        }
        image->Shutdown();
    }
} // namespace
