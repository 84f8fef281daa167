/*
 * Checks the addresses, counts and reports of a pool allocator and a linear allocator, whose
 * addresses here are plain numbers derived from a base, a capacity and, for the pool, an element
 * size. In most tests a small helper fills the descriptor, Init takes it, and Allocate and
 * DeAllocate are called until the allocator answers with a null address. A release takes effect
 * only in a later collection, so the order of DeAllocate, GarbageCollect and the next Allocate
 * matters. Refusals are checked twice: through the reports a recording trace gathers, and through
 * what the allocator still hands out afterwards.
 */
#include <Lumora/RHI/LinearAllocator.h>
#include <Lumora/RHI/PoolAllocator.h>
#include <Lumora/RHI/RHISystemAllocator.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Module/Environment.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VQ::RHI::LinearAllocator;
    using VQ::RHI::PoolAllocator;
    using VQ::RHI::VirtualAddress;

    // With the default latency of 0, the first GarbageCollect after a release already makes the
    // element available again; tests of the delay pass a latency of their own.
    PoolAllocator::Descriptor Pool(uint64_t base, uint64_t capacity, uint32_t elementSize, uint64_t latency = 0)
    {
        PoolAllocator::Descriptor descriptor;
        descriptor.m_baseAddress = VirtualAddress{ base };
        descriptor.m_capacity = capacity;
        descriptor.m_elementSize = elementSize;
        descriptor.m_releaseLatency = latency;
        return descriptor;
    }

    TEST(PoolAllocator, HandsOutElementsInAddressOrderAndFreedOnesFirst)
    {
        PoolAllocator pool;
        // 1000 bytes hold three whole elements of 300, at 0, 300 and 600. The last 100 bytes are
        // too short for a fourth.
        pool.Init(Pool(0, 1000, 300));
        EXPECT_EQ(pool.Allocate(300, 1).m_value, 0u);
        // One byte takes a whole element: the next address is 600, not 301, and the byte count
        // below is 3 * 300 = 900.
        const VirtualAddress second = pool.Allocate(1, 1);
        EXPECT_EQ(second.m_value, 300u);
        EXPECT_EQ(pool.Allocate(300, 1).m_value, 600u);
        EXPECT_TRUE(pool.Allocate(300, 1).IsNull()) << "three elements only";
        EXPECT_TRUE(pool.Allocate(0, 1).IsNull());
        EXPECT_EQ(pool.GetAllocationCount(), 3u);
        EXPECT_EQ(pool.GetAllocatedByteCount(), 900u);

        // DeAllocate only queues the element. It cannot be allocated until a collection has run,
        // which is why the next request still gets null.
        pool.DeAllocate(second);
        EXPECT_TRUE(pool.Allocate(300, 1).IsNull()) << "released but not collected";
        pool.GarbageCollect();
        EXPECT_EQ(pool.GetAllocationCount(), 2u);
        // Elements 0 and 600 are still held, so the collected one at 300 is the only one left to
        // give.
        EXPECT_EQ(pool.Allocate(300, 1).m_value, 300u);
    }

    TEST(PoolAllocator, ReleasesWaitForTheirLatency)
    {
        PoolAllocator pool;
        // 128 bytes in elements of 64 give two addresses, 4096 and 4160. Both are taken below, so
        // a later success can only come from a collected release.
        pool.Init(Pool(4096, 128, 64, 2));
        const VirtualAddress a = pool.Allocate(64, 64);
        const VirtualAddress b = pool.Allocate(64, 64);
        EXPECT_EQ(b.m_value, 4096u + 64);
        pool.DeAllocate(a);
        // Latency 2 means that two collections pass without effect and the third one frees the
        // element.
        pool.GarbageCollect();
        pool.GarbageCollect();
        EXPECT_TRUE(pool.Allocate(64, 1).IsNull());
        pool.GarbageCollect();
        EXPECT_EQ(pool.Allocate(64, 1), a);

        // Only one collection follows this release, fewer than the three a normal release needs
        // here, so getting b back shows that the forced one does not wait.
        pool.DeAllocate(b);
        pool.GarbageCollectForce();
        EXPECT_EQ(pool.Allocate(64, 1), b) << "forced collection ignores the latency";
    }

    TEST(PoolAllocator, ReportsBadDescriptorsAndRequests)
    {
        struct Case
        {
            PoolAllocator::Descriptor m_descriptor;
            const char* m_message;
        };
        // 100 / 300 leaves no whole element, and an element size of 0 gives no element count at
        // all. Both descriptors must be reported by Init itself.
        for (const Case& c : { Case{ Pool(0, 100, 300), "Block size is larger than pool size." }, Case{ Pool(0, 100, 0), "Element size cannot be zero" } })
        {
            // The trace has to exist before Init runs, since the report is made there.
            VqTest::RecordingTrace trace;
            PoolAllocator pool;
            pool.Init(c.m_descriptor);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ c.m_message });
            trace.Clear();
            // After a refused Init the pool can still be asked and answers null, so a caller that
            // missed the report gets no address.
            EXPECT_TRUE(pool.Allocate(1, 1).IsNull()) << c.m_message;
        }

        VqTest::RecordingTrace trace;
        PoolAllocator pool;
        pool.Init(Pool(0, 256, 64));
        // Three mistakes in a row, each recorded in call order: 65 bytes exceed the 64 of an
        // element, an alignment of 128 exceeds it too, and address 10 is no multiple of 64 from
        // the base.
        pool.Allocate(65, 1);
        pool.Allocate(64, 128);
        pool.DeAllocate(VirtualAddress{ 10 });
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Can't support an allocation of this size.",
                                        "Can't support this alignment requirement.", "Allocation is not properly aligned" }));
    }

    // What the pool cannot serve is refused after its report: an element smaller or less aligned than asked would
    // let its holder write over the next element, and a release between two elements would free one still held.
    TEST(PoolAllocator, WhatThePoolCannotServeIsRefused)
    {
        struct Case
        {
            const char* m_name;
            // Zero marks a case that tests a release; any other value is requested from the pool
            // with m_alignment.
            uint64_t m_byteCount;
            uint64_t m_alignment;
            uint64_t m_release; //!< an address released after the request, inside the element held
            const char* m_message;
        };
        const Case cases[] = {
            { "larger than an element", 65, 1, 0, "Can't support an allocation of this size." },
            { "aligned beyond an element", 64, 128, 0, "Can't support this alignment requirement." },
            { "a release inside an element", 0, 0, 10, "Allocation is not properly aligned" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            PoolAllocator pool;
            pool.Init(Pool(0, 256, 64));
            const VirtualAddress held = pool.Allocate(64, 1);
            ASSERT_EQ(held.m_value, 0u);
            // Created after the valid allocation, so that it holds nothing but the report of the
            // refused call.
            VqTest::RecordingTrace trace;
            if (c.m_byteCount != 0)
            {
                EXPECT_TRUE(pool.Allocate(c.m_byteCount, c.m_alignment).IsNull());
            }
            else
            {
                pool.DeAllocate(VirtualAddress{ c.m_release });
                // A release wrongly queued would take effect here at once, and the count of 1
                // below would drop.
                pool.GarbageCollectForce();
            }
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ c.m_message });
            EXPECT_EQ(pool.GetAllocationCount(), 1u);
            std::vector<uint64_t> rest;
            // Draining the pool shows which elements it believes to be free: 256 / 64 gives four,
            // and without the held one at 0 there remain 64, 128 and 192.
            for (VirtualAddress next = pool.Allocate(64, 1); !next.IsNull(); next = pool.Allocate(64, 1))
            {
                rest.push_back(next.m_value);
            }
            EXPECT_EQ(rest, (std::vector<uint64_t>{ 64, 128, 192 })) << "the held element is never handed out again";
        }
    }

    TEST(PoolAllocator, AReleaseOutsideThePoolIsReportedAndNeverHandedOut)
    {
        // Base 1000, three elements of 300 bytes: 1000, 1300, 1600.
        PoolAllocator pool;
        pool.Init(Pool(1000, 1000, 300));
        VqTest::RecordingTrace trace;
        // 1900 is the base plus 3 * 300: still inside the 1000 bytes of capacity, but past the
        // last whole element. 700 lies one element below the base, so its offset would be
        // negative.
        for (const VirtualAddress address : { VirtualAddress{ 1900 }, VirtualAddress{ 700 }, VirtualAddress::Null })
        {
            trace.Clear();
            pool.DeAllocate(address);
            ASSERT_FALSE(trace.Asserts().empty()) << address.m_value;
            // Only the last report is compared, so another one before it, such as one about
            // alignment, does not fail the test.
            EXPECT_EQ(trace.Asserts().back(), "offset is not valid for this allocator") << address.m_value;
        }
        // Had one of the three releases been queued, this collection would free an element that
        // was never allocated, changing the count or adding a fourth address to those below.
        pool.GarbageCollectForce();
        EXPECT_EQ(pool.GetAllocationCount(), 0u);
        EXPECT_EQ(pool.Allocate(300, 1), VirtualAddress{ 1000 });
        EXPECT_EQ(pool.Allocate(300, 1), VirtualAddress{ 1300 });
        EXPECT_EQ(pool.Allocate(300, 1), VirtualAddress{ 1600 });
        EXPECT_TRUE(pool.Allocate(300, 1).IsNull()) << "nothing beyond the three elements was ever freed";
    }

    // An alignment within the element size is met only when every element's address is a multiple of it.
    TEST(PoolAllocator, AnAlignmentTheElementAddressesDoNotMeetIsRefused)
    {
        struct Case
        {
            PoolAllocator::Descriptor m_descriptor;
            uint64_t m_alignment;
            bool m_served;
        };
        // 300 is a multiple of 4 but not of 8, so the second element decides the first case. With
        // base 32 and elements of 64, each address is a multiple of 32 and none is one of 64.
        // Alignment 0 asks for nothing.
        const Case cases[] = {
            { Pool(0, 1000, 300), 8, false }, // elements at 0, 300, 600
            { Pool(32, 256, 64), 64, false }, // elements at 32, 96, 160, 224
            { Pool(32, 256, 64), 32, true },
            { Pool(0, 1000, 300), 4, true },
            { Pool(0, 1000, 300), 0, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "base " << c.m_descriptor.m_baseAddress.m_value << ", element "
                                            << c.m_descriptor.m_elementSize << ", alignment " << c.m_alignment);
            PoolAllocator pool;
            pool.Init(c.m_descriptor);
            VqTest::RecordingTrace trace;
            std::vector<uint64_t> misaligned;
            // 64 bytes fit both element sizes, so alignment alone can cause a refusal. The loop
            // ends at the first null, either from a refusal or from a full pool.
            for (VirtualAddress address = pool.Allocate(64, c.m_alignment); !address.IsNull(); address = pool.Allocate(64, c.m_alignment))
            {
                // The test for more than 1 also keeps an alignment of 0 out of the modulo.
                if (c.m_alignment > 1 && address.m_value % c.m_alignment != 0)
                {
                    misaligned.push_back(address.m_value);
                }
            }
            EXPECT_EQ(misaligned, std::vector<uint64_t>{});
            EXPECT_EQ(pool.GetAllocationCount(), c.m_served ? c.m_descriptor.m_capacity / c.m_descriptor.m_elementSize : 0u);
            // A served case also ends with a null, from the exhausted pool, and expects no report:
            // running out is an ordinary answer, not misuse.
            EXPECT_EQ(trace.Asserts(), c.m_served ? std::vector<std::string>{} : std::vector<std::string>{ "Can't support this alignment requirement." });
        }
    }

    TEST(PoolAllocator, AnElementFreedTwiceOrNeverHandedOutIsReportedAndHandedOutOnce)
    {
        // Three elements of 300 bytes; element 0 is held, 300 and 600 were never handed out.
        for (const bool forced : { false, true })
        {
            PoolAllocator pool;
            pool.Init(Pool(0, 1000, 300));
            const VirtualAddress held = pool.Allocate(300, 1);
            ASSERT_EQ(held.m_value, 0u);
            VqTest::RecordingTrace trace;
            // The first release is valid. The second repeats it before any collection, and 600 was
            // not handed out, so exactly two reports are expected. If the repeat were queued,
            // address 0 would be free twice and two holders could share it.
            pool.DeAllocate(held);
            pool.DeAllocate(held);
            pool.DeAllocate(VirtualAddress{ 600 });
            if (forced)
            {
                pool.GarbageCollectForce();
            }
            else
            {
                pool.GarbageCollect();
            }
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>(2, "address not valid for allocator")) << forced;
            EXPECT_EQ(pool.GetAllocationCount(), 0u) << forced;
            std::vector<uint64_t> handedOut;
            // Address 0 is a valid element here, so the end of the loop is told by IsNull and not
            // by comparing with zero.
            for (VirtualAddress address = pool.Allocate(300, 1); !address.IsNull(); address = pool.Allocate(300, 1))
            {
                handedOut.push_back(address.m_value);
            }
            EXPECT_EQ(handedOut, (std::vector<uint64_t>{ 0, 300, 600 })) << "each element once; forced: " << forced;
        }
    }

    TEST(PoolAllocator, AnInitAfterUseCountsOnlyItsOwnAllocations)
    {
        for (const bool shutDownFirst : { false, true })
        {
            SCOPED_TRACE(shutDownFirst ? "shut down first" : "initialised again");
            PoolAllocator pool;
            pool.Init(Pool(0, 1000, 300));
            // These two allocations are deliberately not released: the next Init must forget them,
            // with or without a Shutdown between, and start again at address 0.
            pool.Allocate(300, 1);
            pool.Allocate(300, 1);
            if (shutDownFirst)
            {
                pool.Shutdown();
            }
            pool.Init(Pool(0, 1000, 300));
            EXPECT_EQ(pool.GetAllocationCount(), 0u);
            EXPECT_EQ(pool.GetAllocatedByteCount(), 0u);
            EXPECT_EQ(pool.Allocate(300, 1).m_value, 0u);
            EXPECT_EQ(pool.GetAllocationCount(), 1u);
            EXPECT_EQ(pool.GetAllocatedByteCount(), 300u);
        }
    }

    TEST(PoolAllocator, ByteCountsAndElementCountsAreNotCutTo32Bits)
    {
        // 4096 elements of 1 MiB hold 4 GiB.
        PoolAllocator pool;
        // 2^33 / 2^20 gives 8192 elements, of which the loop takes half. The byte total is then
        // 4096 * 2^20 = 2^32, which a 32-bit counter would show as 0.
        pool.Init(Pool(0, uint64_t(1) << 33, 1u << 20));
        for (int i = 0; i < 4096; ++i)
        {
            ASSERT_FALSE(pool.Allocate(1u << 20, 1).IsNull()) << i;
        }
        EXPECT_EQ(pool.GetAllocatedByteCount(), uint64_t(1) << 32);

        // More elements than an index can name: refused, not served as the few the cut count would leave.
        VqTest::RecordingTrace trace;
        PoolAllocator huge;
        // 2^32 + 2 elements of one byte: cut to 32 bits the count would be 2, and the pool would
        // look valid but tiny.
        huge.Init(Pool(0, (uint64_t(1) << 32) + 2, 1));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "The pool has more elements than it can index." });
        EXPECT_TRUE(huge.Allocate(1, 1).IsNull());
    }

    TEST(PoolAllocator, ComesFromTheSharedHardwareInterfaceAllocator)
    {
        auto& shared = VQ::AllocatorInstance<VQ::RHI::RHISystemAllocator>::Get();
        EXPECT_STREQ(shared.GetName(), "RHISystemAllocator");
        const size_t before = shared.NumAllocatedBytes();
        auto pool = std::make_unique<PoolAllocator>();
        // Compared with at least, because an allocator may use more than the size asked for. After
        // the reset the total must be exactly the earlier one.
        EXPECT_GE(shared.NumAllocatedBytes(), before + sizeof(PoolAllocator));
        pool.reset();
        EXPECT_EQ(shared.NumAllocatedBytes(), before);
        EXPECT_TRUE(VQ::Environment::FindVariable<VQ::RHI::RHISystemAllocator>("RHISystemAllocator"));
    }

    LinearAllocator::Descriptor Linear(uint64_t base, uint64_t capacity, uint64_t latency)
    {
        LinearAllocator::Descriptor descriptor;
        descriptor.m_baseAddress = VirtualAddress{ base };
        descriptor.m_capacity = capacity;
        descriptor.m_releaseLatency = latency;
        return descriptor;
    }

    TEST(LinearAllocator, BumpsAlignedAddressesUntilTheCapacity)
    {
        LinearAllocator linear;
        linear.Init(Linear(8, 256, 0));
        // The base is 8, so the first multiple of 16 is address 16 at offset 8. The size of 10 is
        // rounded up to 16, which moves the offset to 24.
        EXPECT_EQ(linear.Allocate(10, 16).m_value, 16u) << "the address is aligned, not the offset";
        EXPECT_EQ(linear.GetAllocatedByteCount(), 24u) << "8 skipped and 10 rounded up to 16";
        EXPECT_EQ(linear.Allocate(1, 1).m_value, 32u);
        EXPECT_TRUE(linear.Allocate(0, 1).IsNull());
        // Offset 25 is address 33, aligned up to 48 at offset 40. 40 + 240 = 280 exceeds 256, and
        // the refusal must leave the offset at 25.
        EXPECT_TRUE(linear.Allocate(240, 16).IsNull()) << "the aligned end passes the capacity";
        EXPECT_EQ(linear.GetAllocatedByteCount(), 25u);
        // Address 33 is aligned up to 40 at offset 32, and 32 + 200 gives the 232 bytes checked at
        // the end.
        EXPECT_EQ(linear.Allocate(200, 8).m_value, 40u);
        // Allocations were made, yet the count stays 0: this allocator reports bytes, not single
        // allocations.
        EXPECT_EQ(linear.GetAllocationCount(), 0u);
        linear.DeAllocate(VirtualAddress{ 16 });
        EXPECT_EQ(linear.GetAllocatedByteCount(), 232u) << "single addresses are never given back";
    }

    TEST(LinearAllocator, ARequestPastTheAddressRangeIsRefusedAndMovesNothingBack)
    {
        // A size close to 2^64 bytes wraps when rounded up or added to the offset; it must be refused, not
        // handed out over the memory already given.
        struct Case
        {
            size_t m_byteCount;
            size_t m_alignment;
        };
        constexpr size_t Top = std::numeric_limits<size_t>::max();
        // Each size wraps in its own way after the first 100 bytes. Top - 5 wraps when rounded up
        // to 16, Top - 50 added to 100 gives 49, and Top gives 99. Top - 15 is already a multiple
        // of 16 and wraps only when added to the aligned offset 112, giving 96. These results
        // would all pass a plain comparison with 256.
        for (const Case& c : { Case{ Top - 5, 16 }, Case{ Top - 50, 1 }, Case{ Top, 1 }, Case{ Top - 15, 16 } })
        {
            LinearAllocator linear;
            linear.Init(Linear(0, 256, 0));
            EXPECT_EQ(linear.Allocate(100, 1).m_value, 0u);
            EXPECT_TRUE(linear.Allocate(c.m_byteCount, c.m_alignment).IsNull()) << c.m_byteCount << " aligned to " << c.m_alignment;
            EXPECT_EQ(linear.GetAllocatedByteCount(), 100u) << c.m_byteCount << " aligned to " << c.m_alignment;
            EXPECT_EQ(linear.Allocate(16, 1).m_value, 100u) << "the next request follows the first one";
        }
    }

    TEST(LinearAllocator, IsEmptiedByEveryLatencyPlusOnethCollection)
    {
        for (uint64_t latency : { 0u, 1u, 3u })
        {
            LinearAllocator linear;
            linear.Init(Linear(0, 64, latency));
            // Repeated rounds show that the wait starts anew after each emptying. With latency 3,
            // three calls keep the 64 bytes and the fourth drops them, in each round.
            for (int round = 0; round < 3; ++round)
            {
                linear.Allocate(64, 1);
                for (uint64_t call = 0; call < latency; ++call)
                {
                    linear.GarbageCollect();
                    EXPECT_EQ(linear.GetAllocatedByteCount(), 64u) << "latency " << latency << " call " << call;
                }
                linear.GarbageCollect();
                EXPECT_EQ(linear.GetAllocatedByteCount(), 0u) << "latency " << latency;
            }
        }
        LinearAllocator linear;
        linear.Init(Linear(0, 64, 5));
        linear.Allocate(64, 1);
        // One forced call is enough despite the latency of 5; without it the full 64 bytes would
        // leave no room for the next request.
        linear.GarbageCollectForce();
        EXPECT_EQ(linear.Allocate(64, 1).m_value, 0u);
    }
} // namespace
