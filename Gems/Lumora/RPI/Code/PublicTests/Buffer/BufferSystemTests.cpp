/*
 * Exercises the buffer system through its common pools: pools appear on first request, buffers are
 * made from them with or without a unique name, and refusals leave an error in the recorded trace.
 * The tests start with the fixture's system already running and judge it by the simulated
 * hardware's call log, the trace and the global interface and instance databases. That
 * registration and those databases are shared state, so a test that stops the fixture's system
 * starts one again before it ends. Checks that compare the whole error list depend on the trace
 * having been cleared or empty beforehand.
 */
#include <Tests/RPI/BufferTestFixture.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Interface/Interface.h>

#include <memory>
#include <string>

namespace RpiTest
{
    namespace
    {
        using VQ::RHI::BufferBindFlags;
        using VQ::RHI::HeapMemoryLevel;
        using VQ::RHI::HostMemoryAccess;

        // Leaves the element size, element format and initial data at the descriptor's defaults; a
        // test that needs a particular view or contents sets them on the returned copy.
        CommonBufferDescriptor Common(const char* name, CommonBufferPoolType type, uint64_t byteCount, bool unique = false)
        {
            CommonBufferDescriptor descriptor;
            descriptor.m_bufferName = name;
            descriptor.m_poolType = type;
            descriptor.m_byteCount = byteCount;
            descriptor.m_isUniqueName = unique;
            return descriptor;
        }
    } // namespace

    TEST_F(BufferTest, EachCommonPoolIsMadeOnceOnFirstUseWithItsTypesDescriptor)
    {
        struct Case
        {
            CommonBufferPoolType m_type;
            uint32_t m_bindFlags;
            HeapMemoryLevel m_heap;
            HostMemoryAccess m_access;
        };
        // The bind flags are written as plain bit masks, so a changed pool setting or a renumbered
        // flag shows up here. ReadWrite's 56, for example, is 32 + 16 + 8.
        const Case cases[] = {
            { CommonBufferPoolType::Constant, 4, HeapMemoryLevel::Device, HostMemoryAccess::Write },
            { CommonBufferPoolType::StaticInputAssembly, 9, HeapMemoryLevel::Device, HostMemoryAccess::Write },
            { CommonBufferPoolType::DynamicInputAssembly, 10, HeapMemoryLevel::Host, HostMemoryAccess::Write },
            { CommonBufferPoolType::ReadBack, 64, HeapMemoryLevel::Host, HostMemoryAccess::Read },
            { CommonBufferPoolType::Staging, 32, HeapMemoryLevel::Host, HostMemoryAccess::Write },
            { CommonBufferPoolType::ReadWrite, 56, HeapMemoryLevel::Device, HostMemoryAccess::Write },
            { CommonBufferPoolType::ReadOnly, 8, HeapMemoryLevel::Device, HostMemoryAccess::Write },
            { CommonBufferPoolType::Indirect, 376, HeapMemoryLevel::Device, HostMemoryAccess::Write },
        };
        for (const Case& c : cases)
        {
            const int type = static_cast<int>(c.m_type);
            // The log key is the same for each pool, so counts would add up across the table:
            // without this the second type would already read 2.
            m_rhi->Log().Clear();
            // Asked for through the interface here and through the system object below; getting
            // the same pool back shows that both routes reach one cache.
            VQ::RHI::Ptr<VQ::RHI::BufferPool> pool = BufferSystemInterface::Get()->GetCommonBufferPool(c.m_type);
            ASSERT_TRUE(pool) << type;
            EXPECT_EQ(m_rhi->Log().Count("BufferPool0.InitInternal"), 1) << type;
            EXPECT_EQ(m_system->GetCommonBufferPool(c.m_type), pool) << type;
            EXPECT_EQ(m_rhi->Log().Count("BufferPool0.InitInternal"), 1) << "made once: " << type;
            // The name ends in the type's number, so ReadBack, which is 3, gives
            // "RPI::CommonBufferPool_3".
            EXPECT_EQ(std::string(pool->GetName().GetStringView()), "RPI::CommonBufferPool_" + std::to_string(type));
            const VQ::RHI::BufferPoolDescriptor& descriptor = pool->GetDescriptor();
            EXPECT_EQ(static_cast<uint32_t>(descriptor.m_bindFlags), c.m_bindFlags) << type;
            EXPECT_EQ(descriptor.m_heapMemoryLevel, c.m_heap) << type;
            EXPECT_EQ(descriptor.m_hostMemoryAccess, c.m_access) << type;
            EXPECT_EQ(descriptor.m_budgetInBytes, 0u) << type;
        }
        // Has to come before the refused requests below, which add errors of their own.
        EXPECT_TRUE(m_trace.Errors().empty());

        // Invalid has the number 8, and 200 matches no pool type at all. Both must give null and
        // an error naming the number.
        EXPECT_FALSE(m_system->GetCommonBufferPool(CommonBufferPoolType::Invalid));
        EXPECT_FALSE(m_system->GetCommonBufferPool(static_cast<CommonBufferPoolType>(200)));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
            "BufferSystem: Unknown common buffer pool type: 8", "BufferSystem: Unknown common buffer pool type: 200" }));
    }

    TEST_F(BufferTest, ARefusedCommonPoolIsReportedAndTriedAgainOnTheNextRequest)
    {
        // The simulated pool initialisation keeps failing until StopFailing, so both requests
        // below meet the failure.
        m_rhi->Log().FailOn("BufferPool0.InitInternal", VQ::RHI::ResultCode::Fail);
        EXPECT_FALSE(m_system->GetCommonBufferPool(CommonBufferPoolType::ReadBack));
        // Making a buffer asks for the pool again, so this failure leaves two kinds of message:
        // one for the pool that could not be made and one for the buffer left without it.
        EXPECT_FALSE(m_system->CreateBufferFromCommonPool(Common("readback", CommonBufferPoolType::ReadBack, 16)));
        EXPECT_TRUE(SawError("Failed to create buffer pool: 3"));
        EXPECT_TRUE(SawError("Common buffer pool type 3 doesn't exist"));
        m_rhi->Log().StopFailing("BufferPool0.InitInternal");
        // The failure must not be cached: the same type succeeds on the same running system once
        // the hardware accepts it.
        EXPECT_TRUE(m_system->GetCommonBufferPool(CommonBufferPoolType::ReadBack));
    }

    TEST_F(BufferTest, UniqueNamesAreFoundByNameAndRefusedTwice)
    {
        VQ::Data::Instance<Buffer> first = m_system->CreateBufferFromCommonPool(Common("Shared", CommonBufferPoolType::ReadOnly, 32, true));
        ASSERT_TRUE(first);
        EXPECT_EQ(m_system->FindCommonBuffer("Shared"), first);
        // Differs from the first request in both pool type and size, so the name alone causes the
        // refusal. The differing size also lets the check for 32 bytes below tell which buffer
        // survived.
        EXPECT_FALSE(m_system->CreateBufferFromCommonPool(Common("Shared", CommonBufferPoolType::Constant, 64, true)));
        EXPECT_TRUE(SawError("Buffer with same name 'Shared' already exist"));
        EXPECT_EQ(m_system->FindCommonBuffer("Shared"), first);
        EXPECT_EQ(first->GetBufferSize(), 32u) << "the existing buffer is untouched";

        // Without the unique flag a name is only a label: two requests give two buffers, and
        // neither can be found by it.
        VQ::Data::Instance<Buffer> a = m_system->CreateBufferFromCommonPool(Common("Plain", CommonBufferPoolType::ReadOnly, 32));
        VQ::Data::Instance<Buffer> b = m_system->CreateBufferFromCommonPool(Common("Plain", CommonBufferPoolType::ReadOnly, 32));
        ASSERT_TRUE(a && b);
        EXPECT_NE(a, b);
        EXPECT_FALSE(m_system->FindCommonBuffer("Plain"));

        // Drops the test's only lasting reference. The lookup by name must not keep a buffer
        // alive, otherwise the name could never be used again.
        first = nullptr;
        EXPECT_FALSE(m_system->FindCommonBuffer("Shared")) << "a released buffer is gone";
        EXPECT_TRUE(m_system->CreateBufferFromCommonPool(Common("Shared", CommonBufferPoolType::ReadOnly, 32, true)));

        // No name gives no identity to find the buffer by: refused, and said so rather than answered with a bare null.
        m_trace.Clear();
        EXPECT_FALSE(m_system->CreateBufferFromCommonPool(Common("", CommonBufferPoolType::ReadOnly, 32, true)));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "BufferSystem: A buffer with a unique name needs a name" });
    }

    TEST_F(BufferTest, CommonBuffersGetTheirPoolsFlagsTheirDataAndAStructuredOrTypedView)
    {
        const uint8_t bytes[100] = { 5, 6, 7 };
        CommonBufferDescriptor structured = Common("Structured", CommonBufferPoolType::ReadOnly, 100);
        // 100 bytes in elements of 16 make 6 whole elements; the 4 bytes left over are outside the
        // view, hence the element count of 6 below.
        structured.m_elementSize = 16;
        // The array is exactly as long as the descriptor's byte count, so reading that many bytes
        // stays inside it.
        structured.m_bufferData = bytes;
        VQ::Data::Instance<Buffer> buffer = m_system->CreateBufferFromCommonPool(structured);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->GetRHIBuffer()->GetDescriptor().m_bindFlags, BufferBindFlags::ShaderRead);
        EXPECT_EQ(buffer->GetRHIBuffer()->GetDescriptor().m_alignment, 16u);
        EXPECT_EQ(buffer->GetBufferViewDescriptor().m_elementCount, 6u);
        EXPECT_EQ(buffer->GetBufferViewDescriptor().m_elementSize, 16u);
        EXPECT_EQ(buffer->GetBufferViewDescriptor().m_elementFormat, VQ::RHI::Format::Unknown);
        // Index 2 holds the 7 from the initial data, which shows that the contents reached the
        // memory and not just the descriptor.
        EXPECT_EQ(Memory(*buffer, *m_system->GetCommonBufferPool(CommonBufferPoolType::ReadOnly))[2], 7);
        EXPECT_EQ(std::string(buffer->GetRHIBuffer()->GetName().GetStringView()), "Structured");

        CommonBufferDescriptor typed = Common("Typed", CommonBufferPoolType::ReadWrite, 64);
        // Naming a format turns the view into a typed one, where the structured buffer above kept
        // Unknown. With 4-byte elements, 64 bytes give 16 of them.
        typed.m_elementFormat = VQ::RHI::Format::R32_UINT;
        typed.m_elementSize = 4;
        VQ::Data::Instance<Buffer> typedBuffer = m_system->CreateBufferFromCommonPool(typed);
        ASSERT_TRUE(typedBuffer);
        EXPECT_EQ(typedBuffer->GetBufferViewDescriptor().m_elementFormat, VQ::RHI::Format::R32_UINT);
        EXPECT_EQ(typedBuffer->GetBufferViewDescriptor().m_elementCount, 16u);
        EXPECT_FALSE(typedBuffer->GetAttachmentId().IsEmpty()) << "the GPU writes read-write buffers";
        EXPECT_TRUE(m_trace.Errors().empty());

        EXPECT_FALSE(m_system->CreateBufferFromCommonPool(Common("Empty", CommonBufferPoolType::ReadOnly, 0)));
        EXPECT_FALSE(m_trace.Errors().empty()) << "the asset creator refuses an empty buffer";
        m_trace.Clear();
        EXPECT_FALSE(m_system->CreateBufferFromCommonPool(Common("NoPool", CommonBufferPoolType::Invalid, 16)));
        // The pool lookup reports first and the buffer creation second, so the order in this list
        // matters.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
            "BufferSystem: Unknown common buffer pool type: 8", "BufferSystem: Common buffer pool type 8 doesn't exist" }));
    }

    TEST_F(BufferTest, AnUninitialisedSystemHasNoPoolsAndItsShutdownDoesNothing)
    {
        // Never initialised, so neither its shutdown nor its destruction may touch the
        // registration held by the fixture's system. Its pool request gives null without an error,
        // unlike a request for an unknown type.
        BufferSystem idle;
        idle.Shutdown();
        EXPECT_FALSE(idle.GetCommonBufferPool(CommonBufferPoolType::Constant));
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_EQ(VQ::Interface<BufferSystemInterface>::Get(), m_system.get()) << "the running system stays registered";

        // A second start after a shutdown makes the databases and pools anew.
        m_system->Shutdown();
        EXPECT_FALSE(VQ::Data::InstanceDatabase<Buffer>::IsReady());
        EXPECT_EQ(VQ::Interface<BufferSystemInterface>::Get(), nullptr);
        m_system->Init();
        EXPECT_TRUE(m_system->CreateBufferFromCommonPool(Common("Again", CommonBufferPoolType::Constant, 16)));

        // Destroying a running system shuts it down rather than leaving the registry pointing at it.
        m_system.reset();
        EXPECT_EQ(VQ::Interface<BufferSystemInterface>::Get(), nullptr);
        EXPECT_FALSE(VQ::Data::InstanceDatabase<Buffer>::IsReady());
        m_system = std::make_unique<BufferSystem>();
        m_system->Init();
    }

    // A buffer kept past its system's stop outlives the common pool it came from, which the stop let go: it must
    // not reach that pool any more, whatever it is asked.
    TEST_F(BufferTest, ABufferOutlivingItsCommonPoolRefusesWhatNeedsThePool)
    {
        CommonBufferDescriptor descriptor = Common("Kept", CommonBufferPoolType::DynamicInputAssembly, 64);
        VQ::Data::Instance<Buffer> buffer = m_system->CreateBufferFromCommonPool(descriptor);
        ASSERT_TRUE(buffer);
        const uint8_t bytes[16] = { 1, 2, 3 };
        // Succeeds while the pool lives, so the same call failing after the shutdown can only be
        // due to the lost pool.
        ASSERT_TRUE(buffer->UpdateData(bytes, sizeof bytes, 0));

        m_system->Shutdown();
        ASSERT_EQ(buffer->GetRHIBuffer()->GetPool(), nullptr) << "the pool's end let its hardware buffer go";
        m_trace.Clear();
        EXPECT_FALSE(buffer->UpdateData(bytes, sizeof bytes, 0));
        EXPECT_TRUE(buffer->Map(16, 0).empty());
        // Follows a Map that gave nothing, and must be harmless even so.
        buffer->Unmap();
        EXPECT_FALSE(buffer->Orphan());
        // Returns nothing that is checked here, so the size is the evidence: it stays 64 instead
        // of becoming 128.
        buffer->Resize(128);
        EXPECT_EQ(buffer->GetBufferSize(), 64u) << "a buffer without its pool cannot grow";
        // Released before the restart, so the last reference goes while no instance database
        // exists.
        buffer = nullptr;
        m_system->Init();
    }

    TEST_F(BufferTest, ASecondSystemIsRefusedWholeAndItsShutdownLeavesTheRunningOnesDatabases)
    {
        {
            // The inner scope makes the destructor run before the checks below, so they cover both
            // the explicit shutdown and the destruction of a refused system.
            BufferSystem second;
            second.Init();
            EXPECT_EQ(m_trace.Errors().size(), 1u) << "the refusal is reported";
            EXPECT_FALSE(second.CreateBufferFromCommonPool(Common("Second", CommonBufferPoolType::Constant, 16)));
            second.Shutdown();
        }
        EXPECT_EQ(VQ::Interface<BufferSystemInterface>::Get(), m_system.get());
        EXPECT_TRUE(VQ::Data::InstanceDatabase<Buffer>::IsReady()) << "the second system destroyed the running one's databases";
        EXPECT_TRUE(VQ::Data::InstanceDatabase<BufferPool>::IsReady());
        EXPECT_TRUE(m_system->CreateBufferFromCommonPool(Common("First", CommonBufferPoolType::Constant, 16)));
    }

    TEST_F(BufferTest, LifecycleMatrixOfTheSystem)
    {
        // Frees the global registration; while the fixture's system held it, each start in the
        // matrix would be refused.
        m_system->Shutdown();
        VqTest::LifecycleCalls<BufferSystem> calls;
        calls.make = [] { return std::make_unique<BufferSystem>(); };
        calls.start = [](BufferSystem& system)
        {
            system.Init();
            // Success is read from the registration, which a refused system does not get.
            return VQ::Interface<BufferSystemInterface>::Get() == &system;
        };
        calls.stop = [](BufferSystem& system) { system.Shutdown(); };
        calls.state = [](BufferSystem& system)
        {
            // A running system reads "registered, databases ready/ready, constant pool made", a
            // stopped one "not registered, databases gone/gone, constant pool none". Asking is not
            // passive: on a running system it makes the constant pool if there is none yet.
            return std::string(VQ::Interface<BufferSystemInterface>::Get() == &system ? "registered" : "not registered") + ", databases " +
                (VQ::Data::InstanceDatabase<Buffer>::IsReady() ? "ready" : "gone") + "/" +
                (VQ::Data::InstanceDatabase<BufferPool>::IsReady() ? "ready" : "gone") + ", constant pool " +
                (system.GetCommonBufferPool(CommonBufferPoolType::Constant) ? "made" : "none");
        };
        // Started while another system runs: refused, and the other one's databases stay.
        calls.failingStart = [](BufferSystem& system)
        {
            BufferSystem running;
            running.Init();
            system.Init();
            const bool registered = VQ::Interface<BufferSystemInterface>::Get() == &system;
            system.Shutdown();
            // Read after the refused system's shutdown but before the running one's, because the
            // latter ends the databases rightfully and would hide any damage done by the former.
            const bool databasesKept = VQ::Data::InstanceDatabase<Buffer>::IsReady();
            running.Shutdown();
            // False stands for a proper refusal. Taking over the registration or losing the other
            // system's databases turns it into true, as if the start had succeeded.
            return registered || !databasesKept;
        };
        VqTest::RunLifecycleMatrix(calls);
        m_system->Init();
    }
} // namespace RpiTest
