/*
 * Gives tests concrete classes for both levels of the generic bases: multi-device pool, resource
 * and view, and their per-device counterparts. A test initialises a TestResourcePool, then passes
 * resources to its InitResource, and then requests views by descriptor. The cache helper at the
 * end creates those views and tells them apart when hashes collide. The pools, device resources
 * and device views share one log by reference, and since the device objects write to it from their
 * destructors, it must outlive them.
 */
#pragma once
// Resources, pools and views of the test back end, for tests of the generic
// resource, pool and view bases: each back-end hook records
// "<Kind><device index>.<Hook>" in the call log (kinds "Pool", "Resource",
// "View"; destructors record "<Kind>.Destroyed") and fails on request. Views
// are described by TestViewDescriptor, a range whose hash keys the caches.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/DeviceResourceView.h>
#include <Lumora/RHI/Resource.h>
#include <Lumora/RHI/ResourcePool.h>
#include <Lumora/RHI/ResourceView.h>

#include <VqCore/Utils/TypeHash.h>

#include <functional>
#include <string>
#include <utility>

namespace VqTest::Rhi
{
    struct TestViewDescriptor
    {
        uint32_t m_first = 0;
        uint32_t m_count = 1;
        //! When not 0, the hash of every descriptor that sets it alike: two ranges whose hashes collide.
        uint64_t m_collidingHash = 0;

        // Computes the cache key for the range. With m_collidingHash set to 7, the ranges {0, 1}
        // and {4, 2} both hash to 7 while operator== still tells them apart, which is the case a
        // cache has to resolve through Matches.
        VQ::HashValue64 GetHash(VQ::HashValue64 seed = 0) const
        {
            if (m_collidingHash != 0)
            {
                // The seed is ignored on this path, so the collision holds whatever seed the
                // caller uses.
                return VQ::HashValue64{ m_collidingHash };
            }
            // Gathers just the two range fields into a contiguous array. Hashing the bytes of the
            // whole struct would also take in m_collidingHash, which operator== leaves out.
            const uint32_t fields[] = { m_first, m_count };
            return VQ::TypeHash64(reinterpret_cast<const VQ::u8*>(fields), sizeof(fields), seed);
        }
        bool operator==(const TestViewDescriptor& other) const { return m_first == other.m_first && m_count == other.m_count; }
    };

    //! A frame attachment for tests that only need a resource to count as attached; it is never dereferenced.
    inline VQ::RHI::FrameAttachment* AnAttachment()
    {
        // A static in an inline function is one object for the whole program, so each call returns
        // the same non-null address and attachments compare equal.
        static int storage;
        return reinterpret_cast<VQ::RHI::FrameAttachment*>(&storage);
    }

    //! "<kind><index>.<hook>", the index being the device the object is bound to, or "?" before.
    std::string CallName(const char* kind, const VQ::RHI::DeviceObject& object, const char* hook);

    // Stands for a resource on one device. It holds no memory; its memory report only counts calls
    // and can run a piece of test code in the middle of the report.
    class TestDeviceResource final : public VQ::RHI::DeviceResource
    {
    public:
        VQ_RTTI(TestDeviceResource, "{4E1A7C93-2B5F-4D08-A6E1-9C3B7D0F2A54}", VQ::RHI::DeviceResource);

        explicit TestDeviceResource(TestCallLog& log)
            : m_log(log)
        {
        }
        // Destructor entries have no device index, so they show how many objects died and when,
        // but not on which device.
        ~TestDeviceResource() override { m_log.Record("Resource.Destroyed"); }

        TestCallLog& Log() const { return m_log; }
        //! Work the resource's next memory report runs from inside it, as a back end's report may.
        void SetDuringNextReport(std::function<void()> work) { m_duringNextReport = std::move(work); }
        int GetReportCount() const { return m_reports; }
        // Adds nothing to the builder. The count goes up before the work runs, so work that reads
        // GetReportCount already sees the current report.
        void ReportMemoryUsage(VQ::RHI::MemoryStatisticsBuilder&) const override
        {
            ++m_reports;
            // Taking the work out of the member first makes it run once. If the work triggers
            // another report of this resource, that nested call finds the member empty and does
            // not recurse.
            if (std::function<void()> work = std::exchange(m_duringNextReport, nullptr))
            {
                work();
            }
        }

    private:
        TestCallLog& m_log;
        // Mutable, like the counter below, because the report that consumes it is a const method.
        mutable std::function<void()> m_duringNextReport;
        mutable int m_reports = 0;
    };

    // Keeps its own copy of the descriptor, which the cache helper compares when it looks for a
    // matching view.
    class TestDeviceResourceView final : public VQ::RHI::DeviceResourceView
    {
    public:
        VQ_RTTI(TestDeviceResourceView, "{6B2D9F04-7A3E-4C51-8D96-0E4F1A7C3B25}", VQ::RHI::DeviceResourceView);

        TestDeviceResourceView(TestCallLog& log, const TestViewDescriptor& descriptor)
            : m_log(log)
            , m_descriptor(descriptor)
        {
        }
        ~TestDeviceResourceView() override { m_log.Record("View.Destroyed"); }

        const TestViewDescriptor& GetDescriptor() const { return m_descriptor; }
        // Only the start decides: {0, 1} counts as a full view and {2, 8} does not, whatever the
        // resource holds.
        bool IsFullView() const override { return m_descriptor.m_first == 0; }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceResource& resource) override;
        void ShutdownInternal() override { m_log.Record(CallName("View", *this, "ShutdownInternal")); }
        VQ::RHI::ResultCode InvalidateInternal() override { return m_log.Record(CallName("View", *this, "InvalidateInternal")); }

        TestCallLog& m_log;
        TestViewDescriptor m_descriptor;
    };

    // Its Init and InitResource wrap the base versions and supply the back-end step as a callback
    // that records the call. The using declarations make the frame and memory-report methods
    // callable directly from a test.
    class TestDeviceResourcePool final : public VQ::RHI::DeviceResourcePool
    {
    public:
        VQ_RTTI(TestDeviceResourcePool, "{1C8E5A27-9D4B-4F36-B0A2-7E5C3D9F1B68}", VQ::RHI::DeviceResourcePool);

        explicit TestDeviceResourcePool(TestCallLog& log)
            : m_log(log)
        {
        }
        ~TestDeviceResourcePool() override { m_log.Record("Pool.Destroyed"); }

        VQ::RHI::ResultCode Init(VQ::RHI::Device& device, const VQ::RHI::ResourcePoolDescriptor& descriptor);
        VQ::RHI::ResultCode InitResource(TestDeviceResource& resource);

        const VQ::RHI::ResourcePoolDescriptor& GetDescriptor() const override { return m_descriptor; }

        using VQ::RHI::DeviceResourcePool::OnFrameBegin;
        using VQ::RHI::DeviceResourcePool::OnFrameCompile;
        using VQ::RHI::DeviceResourcePool::OnFrameEnd;
        using VQ::RHI::DeviceResourcePool::ReportMemoryUsage;

    private:
        void ShutdownInternal() override { m_log.Record(CallName("Pool", *this, "ShutdownInternal")); }
        // Takes the index from the resource being shut down, whereas InitResource takes it from
        // the pool.
        void ShutdownResourceInternal(VQ::RHI::DeviceResource& resource) override
        {
            m_log.Record(CallName("Resource", resource, "ShutdownInternal"));
        }
        // Left empty because the pool places nothing in memory and so has no fragmentation to
        // compute.
        void ComputeFragmentation() const override {}

        TestCallLog& m_log;
        VQ::RHI::ResourcePoolDescriptor m_descriptor;
    };

    // Owns no log. Its device resources are put in place by TestResourcePool::InitResource,
    // through SetDeviceResource.
    class TestResource final : public VQ::RHI::Resource
    {
    public:
        VQ_RTTI(TestResource, "{8A0F2C61-3E7D-4B94-9F15-2D6A8C0E4B73}", VQ::RHI::Resource);

        void Shutdown() override { VQ::RHI::Resource::Shutdown(); }

        VQ::RHI::Ptr<TestDeviceResource> GetDeviceTestResource(int deviceIndex) const
        {
            return GetDeviceObject<TestDeviceResource>(deviceIndex);
        }
        //! What a pool's back-end step does for each device.
        void SetDeviceResource(int deviceIndex, const VQ::RHI::Ptr<TestDeviceResource>& deviceResource)
        {
            // Replaces whatever the slot held for this device.
            m_deviceObjects[deviceIndex] = deviceResource.get();
        }
    };

    //! One TestDeviceResourcePool per device of its mask, one TestDeviceResource per device pool.
    class TestResourcePool final : public VQ::RHI::ResourcePool
    {
    public:
        VQ_RTTI(TestResourcePool, "{3D5B8E0A-6F2C-4A17-8B49-1E7D0C3A5F96}", VQ::RHI::ResourcePool);

        explicit TestResourcePool(TestCallLog& log)
            : m_log(log)
        {
        }

        // Must succeed before InitResource, which looks up the device pools created here.
        VQ::RHI::ResultCode Init(VQ::RHI::MultiDevice::DeviceMask deviceMask);
        VQ::RHI::ResultCode InitResource(TestResource& resource);

        VQ::RHI::Ptr<TestDeviceResourcePool> GetDevicePool(int deviceIndex) const
        {
            return GetDeviceObject<TestDeviceResourcePool>(deviceIndex);
        }

        const VQ::RHI::ResourcePoolDescriptor& GetDescriptor() const override { return m_descriptor; }
        void Shutdown() override { VQ::RHI::ResourcePool::Shutdown(); }

    private:
        TestCallLog& m_log;
        // Only the device mask is filled in, by Init; the other fields keep their defaults, and
        // the device pools receive the same values.
        VQ::RHI::ResourcePoolDescriptor m_descriptor;
    };

    // Stores just the range. Device views are requested per device through the base class with
    // that range as the key, so one TestResourceView serves all devices of its resource.
    class TestResourceView final : public VQ::RHI::ResourceView
    {
    public:
        VQ_RTTI(TestResourceView, "{5F9C1E47-0A6B-4D28-93E5-8B2F4C7A1D06}", VQ::RHI::ResourceView);

        TestResourceView(const VQ::RHI::Resource& resource, const TestViewDescriptor& descriptor)
            : ResourceView(resource)
            , m_descriptor(descriptor)
        {
        }

        const TestViewDescriptor& GetDescriptor() const { return m_descriptor; }
        VQ::RHI::Ptr<TestDeviceResourceView> GetDeviceTestView(int deviceIndex) const
        {
            return GetDeviceResourceView<TestDeviceResourceView>(deviceIndex, m_descriptor);
        }
        // Returns a borrowed pointer: the temporary Ptr ends with this call, so the caller holds
        // no reference.
        const VQ::RHI::DeviceResourceView* GetDeviceView(int deviceIndex) const override { return GetDeviceTestView(deviceIndex).get(); }

    private:
        TestViewDescriptor m_descriptor;
    };
} // namespace VqTest::Rhi

namespace VQ::RHI
{
    // A specialisation has to be declared before the first use that would instantiate the general
    // template, so code that requests views by TestViewDescriptor must include this header first.
    template<>
    struct ResourceViewCacheHelper<VqTest::Rhi::TestViewDescriptor>
    {
        //! A device view of a TestDeviceResource, or null when its initialisation fails.
        static Ptr<DeviceResourceView> CreateView(const DeviceResource& resource, const VqTest::Rhi::TestViewDescriptor& descriptor);
        static Ptr<ResourceView> CreateView(const Resource& resource, const VqTest::Rhi::TestViewDescriptor& descriptor);
        // Compares the whole range, not the hash, so a view of {0, 1} is not returned for {4, 2}
        // when their hashes collide.
        static bool Matches(const DeviceResourceView& view, const VqTest::Rhi::TestViewDescriptor& descriptor)
        {
            return static_cast<const VqTest::Rhi::TestDeviceResourceView&>(view).GetDescriptor() == descriptor;
        }
        static bool Matches(const ResourceView& view, const VqTest::Rhi::TestViewDescriptor& descriptor)
        {
            // The cast is unchecked, so only views created by this helper's CreateView may be
            // passed in.
            return static_cast<const VqTest::Rhi::TestResourceView&>(view).GetDescriptor() == descriptor;
        }
    };
} // namespace VQ::RHI
