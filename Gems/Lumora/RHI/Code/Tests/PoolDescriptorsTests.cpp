/*
 * Checks the pool, device, heap usage and transient attachment descriptors for their stored form,
 * their copy behaviour and their hashes. SetUp fills the fixture's serialize context, and the
 * layout and round-trip tests read it through the base class helpers. A stored record goes through
 * Save and then Load into a fresh object, so a member that was not registered comes back at its
 * default. The copy and hash tests work on objects in memory and need at most the name dictionary
 * that the base class constructor makes ready.
 */
#include <Lumora/RHI.Reflect/DeviceDescriptor.h>
#include <Lumora/RHI.Reflect/HeapMemoryUsage.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>
#include <Lumora/RHI.Reflect/TransientAttachmentDescriptors.h>

#include "ReflectedRecordTest.h"

#include <cstring>
#include <new>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    class PoolDescriptorsTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        void SetUp() override
        {
            // GoogleTest builds a new fixture for every test, so each one reflects into an empty
            // context that so far holds only what the base constructor put there.
            BufferDescriptor::Reflect(&m_serialize);
            ImageDescriptor::Reflect(&m_serialize);
            ResourcePoolDescriptor::Reflect(&m_serialize);
            ImagePoolDescriptor::Reflect(&m_serialize);
            StreamingImagePoolDescriptor::Reflect(&m_serialize);
            BufferPoolDescriptor::Reflect(&m_serialize);
            DeviceDescriptor::Reflect(&m_serialize);
        }
    };

    // Ids are written out as literals instead of being taken from the types, so a changed id fails
    // as "not reflected" rather than following the code. ClassLayout equality also covers version
    // and field order.
    TEST_F(PoolDescriptorsTest, StoredLayouts)
    {
        // An inherited record appears as the single element BaseClass1, which is why the budget is
        // not listed among the derived fields.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{9828B912-7D7D-4443-8794-E10E0EF34269}")),
            (ClassLayout{ "ImagePoolDescriptor", 1, { "BaseClass1", "m_bindFlags" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{67F5A1DB-37B9-4959-A04F-4A7C939DD853}")),
            (ClassLayout{ "StreamingImagePoolDescriptor", 1, { "BaseClass1" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{53074556-41D1-4246-8BF0-E5B096997C65}")),
            (ClassLayout{ "BufferPoolDescriptor", 2, { "BaseClass1", "m_heapMemoryLevel", "m_hostMemoryAccess", "m_bindFlags",
                "m_largestPooledAllocationSizeInBytes" } }));
        // One field only: the platform limits pointer is not registered, which the round trip in
        // the next test relies on.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{8446A34C-A079-44B8-A20F-45D9CAB1FAFD}")),
            (ClassLayout{ "DeviceDescriptor", 2, { "m_frameCountMax" } }));
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{32192E65-98F5-4FC9-BF9E-4F99A85DBF72}")).size(), 2u);
        // EnumValues keeps registration order, so back() is the value registered last.
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{27A01E51-4532-42B8-8135-9CF20F9AC119}")).back(),
            (std::pair<std::string, VQ::u64>{ "Read", 1 }));

        // Despite its name, asBase receives a cast down from the base reference: it must give back
        // the address of buffers, while a cast to the sibling pool type gives null.
        const BufferPoolDescriptor* asBase = nullptr;
        BufferPoolDescriptor buffers;
        const ResourcePoolDescriptor& base = buffers;
        asBase = VQ::RttiCast<const BufferPoolDescriptor>(&base);
        EXPECT_EQ(asBase, &buffers);
        EXPECT_EQ(VQ::RttiCast<const ImagePoolDescriptor>(&base), nullptr);
    }

    TEST_F(PoolDescriptorsTest, DescriptorsKeepOnlyWhatIsStored)
    {
        BufferPoolDescriptor defaults;
        EXPECT_EQ(defaults.m_heapMemoryLevel, HeapMemoryLevel::Device);
        EXPECT_EQ(defaults.m_hostMemoryAccess, HostMemoryAccess::Write);
        EXPECT_EQ(defaults.m_bindFlags, BufferBindFlags::None);
        EXPECT_EQ(defaults.m_largestPooledAllocationSizeInBytes, 0u);
        EXPECT_EQ(defaults.m_sharedQueueMask, HardwareQueueClassMask::All);

        BufferPoolDescriptor pool;
        pool.m_budgetInBytes = 4096;
        pool.m_heapMemoryLevel = HeapMemoryLevel::Host;
        pool.m_hostMemoryAccess = HostMemoryAccess::Read;
        pool.m_bindFlags = BufferBindFlags::CopyWrite;
        pool.m_largestPooledAllocationSizeInBytes = 1 << 16;
        // Set away from its default on purpose. The mask is not among the registered fields, so
        // each loaded copy must show All again, not Copy.
        pool.m_sharedQueueMask = HardwareQueueClassMask::Copy;
        // Yields three records, one each for the XML, binary and JSON object streams, every one
        // loaded into a default-constructed target.
        for (const BufferPoolDescriptor& loaded : RoundTrips(pool))
        {
            EXPECT_EQ(loaded.m_budgetInBytes, 4096u);
            EXPECT_EQ(loaded.m_heapMemoryLevel, HeapMemoryLevel::Host);
            EXPECT_EQ(loaded.m_hostMemoryAccess, HostMemoryAccess::Read);
            EXPECT_EQ(loaded.m_bindFlags, BufferBindFlags::CopyWrite);
            EXPECT_EQ(loaded.m_largestPooledAllocationSizeInBytes, 1u << 16);
            EXPECT_EQ(loaded.m_sharedQueueMask, HardwareQueueClassMask::All);
        }
        ImagePoolDescriptor images;
        // The inherited budget sits beside the derived field in the JSON object, without a level
        // for the base class, and the enum is given by name. LoadJson returns false only for a
        // halted load, so the values are checked as well.
        EXPECT_TRUE(LoadJson(R"({"m_budgetInBytes": 77, "m_bindFlags": "DepthStencil"})", images));
        EXPECT_EQ(images.m_budgetInBytes, 77u);
        EXPECT_EQ(images.m_bindFlags, ImageBindFlags::DepthStencil);

        DeviceDescriptor device;
        device.m_frameCountMax = 2;
        // The temporary owner from Create lives until the end of this statement, long enough for
        // the member to take its own reference. A count of 1 afterwards shows that the device is
        // the sole owner.
        device.m_platformLimitsDescriptor = PlatformLimitsDescriptor::Create().get();
        EXPECT_EQ(device.m_platformLimitsDescriptor->use_count(), 1u);
        for (const DeviceDescriptor& loaded : RoundTrips(device))
        {
            EXPECT_EQ(loaded.m_frameCountMax, 2u);
            EXPECT_FALSE(loaded.m_platformLimitsDescriptor);
        }
    }

    TEST_F(PoolDescriptorsTest, HeapUsageCopiesCountersButNotText)
    {
        HeapMemoryUsage usage;
        usage.m_budgetInBytes = 100;
        usage.m_fragmentation = 0.25f;
        usage.m_totalResidentInBytes = 64;
        usage.m_usedResidentInBytes += 32;
        usage.m_uniqueAllocationBytes = 16;
        usage.m_extraStats = "pages: 3";
        // Copy construction takes the numbers but leaves the text empty. Assignment, further down,
        // leaves the text the target already had, so the two need separate checks.
        const HeapMemoryUsage copy(usage);
        EXPECT_TRUE(copy.m_extraStats.empty());
        EXPECT_EQ(copy.m_budgetInBytes, 100u);
        EXPECT_EQ(copy.m_fragmentation, 0.25f);
        EXPECT_EQ(copy.m_totalResidentInBytes.load(), 64u);
        EXPECT_EQ(copy.m_usedResidentInBytes.load(), 32u);
        EXPECT_EQ(copy.m_uniqueAllocationBytes.load(), 16u);
        HeapMemoryUsage target;
        target.m_extraStats = "kept";
        target = usage;
        EXPECT_EQ(target.m_extraStats, "kept");
        EXPECT_EQ(target.m_usedResidentInBytes.load(), 32u);

        HeapMemoryTransfer transfer;
        transfer.m_bytesPerFrame = 9;
        transfer.m_accessesPerFrame = 3;
        HeapMemoryTransfer transferCopy;
        transferCopy = transfer;
        EXPECT_EQ(transferCopy.m_bytesPerFrame.load(), 9u);
        // Covers the copy constructor, after the assignment above; the transfer record has to
        // support both.
        EXPECT_EQ(HeapMemoryTransfer(transfer).m_accessesPerFrame, 3u);
    }

    TEST_F(PoolDescriptorsTest, TransientHashesCoverNameDescriptorQueuesAndClearValue)
    {
        const BufferDescriptor buffer(BufferBindFlags::ShaderReadWrite, 1024);
        const TransientBufferDescriptor transientBuffer(VQ::Name("Histogram"), buffer);
        EXPECT_EQ(transientBuffer.GetHash(0), TransientBufferDescriptor(VQ::Name("Histogram"), buffer).GetHash(0));
        EXPECT_NE(transientBuffer.GetHash(0), transientBuffer.GetHash(1));
        EXPECT_NE(transientBuffer.GetHash(0), TransientBufferDescriptor(VQ::Name("Other"), buffer).GetHash(0));
        const VQ::u32 nameHash = VQ::Name("Histogram").GetHash();
        // Pins the chain: the name's 32-bit hash is hashed as 4 bytes from seed 0, and the result
        // seeds the buffer descriptor's own hash. Another order or width would change every key.
        EXPECT_EQ(transientBuffer.GetHash(0), buffer.GetHash(VQ::TypeHash64(reinterpret_cast<const VQ::u8*>(&nameHash), 4, 0)));

        const ImageDescriptor image = ImageDescriptor::Create2D(ImageBindFlags::Color, 128, 128, Format::R16G16B16A16_FLOAT);
        const ClearValue black = ClearValue::CreateVector4Float(0, 0, 0, 1);
        const ClearValue sameBlack = black;
        const TransientImageDescriptor withClear(VQ::Name("Hdr"), image, HardwareQueueClassMask::Graphics, &black);
        const TransientImageDescriptor withoutClear(VQ::Name("Hdr"), image, HardwareQueueClassMask::Graphics, nullptr);
        EXPECT_NE(withClear.GetHash(0), withoutClear.GetHash(0));
        EXPECT_EQ(withClear.GetHash(0), TransientImageDescriptor(VQ::Name("Hdr"), image, HardwareQueueClassMask::Graphics, &sameBlack).GetHash(0))
            << "the clear value enters through its hash, not its address";
        // Only the queue mask differs here, with name, image and missing clear value the same, so
        // the mask alone must change the hash.
        EXPECT_NE(withoutClear.GetHash(0),
            TransientImageDescriptor(VQ::Name("Hdr"), image, HardwareQueueClassMask::Graphics | HardwareQueueClassMask::Compute, nullptr).GetHash(0));
    }
} // namespace


namespace
{
    using namespace VQ::RHI;

    // The transient pools key their caches on these hashes: equal descriptors must hash alike whatever memory their
    // clear value was copied into, or loaded into, and however the attachment's name was made.
    TEST_F(PoolDescriptorsTest, EqualTransientImageDescriptorsHashAlikeWhereverTheirClearValueLives)
    {
        const ImageDescriptor image = ImageDescriptor::Create2D(ImageBindFlags::DepthStencil, 64, 64, Format::D32_FLOAT_S8X24_UINT);
        const ClearValue depth = ClearValue::CreateDepthStencil(1.0f, 7);
        const VQ::HashValue64 expected = TransientImageDescriptor(VQ::Name("Depth"), image, HardwareQueueClassMask::Graphics, &depth).GetHash(0);

        // Filling the storage with 0xFF leaves non-zero bytes wherever the copy constructor writes
        // nothing, such as padding. A hash taken over the raw bytes would then differ from
        // expected although the values compare equal.
        alignas(ClearValue) unsigned char dirty[sizeof(ClearValue)];
        std::memset(dirty, 0xFF, sizeof(dirty));
        const ClearValue* copied = ::new (static_cast<void*>(dirty)) ClearValue(depth);
        EXPECT_EQ(*copied, depth);
        EXPECT_EQ(TransientImageDescriptor(VQ::Name("Depth"), image, HardwareQueueClassMask::Graphics, copied).GetHash(0), expected);

        // Starts as a four-float value so that the assignment has old contents to replace; nothing
        // left over from 1, 2, 3, 4 may reach the hash.
        ClearValue assigned = ClearValue::CreateVector4Float(1, 2, 3, 4);
        assigned = depth;
        EXPECT_EQ(TransientImageDescriptor(VQ::Name("Depth"), image, HardwareQueueClassMask::Graphics, &assigned).GetHash(0), expected);

        // Assembled at run time so that the characters come from a different buffer than the
        // literal: the name has to hash by its text.
        const std::string name = std::string("De") + "pth";
        EXPECT_EQ(TransientImageDescriptor(VQ::Name(name.c_str()), image, HardwareQueueClassMask::Graphics, &depth).GetHash(0), expected);
    }
} // namespace
