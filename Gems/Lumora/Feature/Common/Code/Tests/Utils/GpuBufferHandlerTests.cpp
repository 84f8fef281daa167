/*
 * Checks that a GpuBufferHandler keeps its buffer, its element count and the shader resource group
 * it fills in step through growth, refusal and release. The fixture builds a group whose layout
 * has one structured buffer and one count constant, and the tests create handlers from a
 * descriptor that names those two inputs. Data goes in through UpdateBuffer, and UpdateSrg then
 * carries the buffer view and count into the group, where the tests read them back. Failures are
 * provoked by absent input names, by counts too large for 32 bits of bytes and by making the
 * buffer pool's initialisation fail.
 */
#include <Utils/GpuBufferHandler.h>

#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/Shader/ShaderSystem.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <RHI/TestRhiEnvironment.h>
#include <RPI/RunningBufferSystem.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    using VQ::Render::GpuBufferHandler;

    //! A group with a structured buffer "m_records" and a count constant "m_recordCount".
    class GpuBufferHandlerTest : public RpiTest::ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            m_rhi = std::make_unique<VqTest::Rhi::TestRhiEnvironment>(1);
            m_shaders = std::make_unique<VQ::RPI::ShaderSystem>();
            m_shaders->Init();
            m_buffers = std::make_unique<VqTest::Rpi::RunningBufferSystem>();
            m_layout = VQ::RHI::ShaderResourceGroupLayout::Create();
            m_layout->SetName(VQ::Name("RecordSrg"));
            m_layout->SetBindingSlot(2);
            // The 16 equals the element size that Descriptor() hands to the handler; change the
            // two together.
            m_layout->AddShaderInput(VQ::RHI::ShaderInputBufferDescriptor(VQ::Name("m_records"), VQ::RHI::ShaderInputBufferAccess::Read,
                VQ::RHI::ShaderInputBufferType::Structured, 1, 16, 0, 1));
            // The 4 is the constant's size in bytes, which CountConstant() expects when it reads
            // the value back.
            m_layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_recordCount"), 0, 4, 1, 1));
            m_groupAsset = CreateCommonSrgsAsset({ m_layout });
            m_group = VQ::RPI::ShaderResourceGroup::Create(m_groupAsset, RpiTest::DefaultSupervariantIndex, VQ::Name("RecordSrg"));
            // Cleared last, so errors a test finds in the trace come from its own body and not
            // from the setup.
            m_trace.Clear();
        }
        // Releases in the reverse order of SetUp: the group, its asset and the layout go before
        // the systems that were running when they were created, and the base fixture goes last.
        void TearDown() override
        {
            m_group = nullptr;
            m_groupAsset = {};
            m_layout = nullptr;
            m_buffers.reset();
            m_shaders.reset();
            m_rhi.reset();
            ShaderAssetTest::TearDown();
        }

        // The defaults match the layout from SetUp; a test passes other names to reach the
        // missing-input path. The descriptor holds a raw layout pointer, while m_layout keeps the
        // ownership.
        GpuBufferHandler::Descriptor Descriptor(const char* bufferInput = "m_records", const char* countInput = "m_recordCount") const
        {
            GpuBufferHandler::Descriptor descriptor;
            descriptor.m_bufferName = "Records";
            descriptor.m_bufferSrgName = bufferInput;
            descriptor.m_elementCountSrgName = countInput;
            descriptor.m_srgLayout = m_layout.get();
            descriptor.m_elementSize = 16;
            return descriptor;
        }

        uint32_t CountConstant()
        {
            VQ::RHI::ShaderInputNameIndex index("m_recordCount");
            const auto raw = m_group->GetConstantRaw(index);
            // This value stays when the constant does not come back as four bytes, so a failed
            // read cannot pass for a count of 0.
            uint32_t value = 0xFFFFFFFFu;
            if (raw.size() == 4)
            {
                std::memcpy(&value, raw.data(), 4);
            }
            return value;
        }

        // Declared in creation order, so implicit destruction would run in the same order as
        // TearDown.
        std::unique_ptr<VqTest::Rhi::TestRhiEnvironment> m_rhi;
        std::unique_ptr<VQ::RPI::ShaderSystem> m_shaders;
        std::unique_ptr<VqTest::Rpi::RunningBufferSystem> m_buffers;
        VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> m_layout;
        VQ::Data::Asset<VQ::RPI::ShaderAsset> m_groupAsset;
        VQ::Data::Instance<VQ::RPI::ShaderResourceGroup> m_group;
    };

    TEST_F(GpuBufferHandlerTest, TheBufferGrowsInPowersOfTwoFromSixtyFourKibibytes)
    {
        GpuBufferHandler handler(Descriptor());
        ASSERT_TRUE(handler.IsValid());
        EXPECT_EQ(handler.GetBuffer()->GetBufferSize(), 65536u);

        std::vector<uint8_t> records(5000 * 16, 7);
        // 1000 elements are 16000 bytes and fit the first 64 KiB. The 5000 below are 80000 bytes,
        // more than 65536, so the size doubles once to 131072.
        EXPECT_TRUE(handler.UpdateBuffer(1000, records.data()));
        EXPECT_EQ(handler.GetBuffer()->GetBufferSize(), 65536u);
        EXPECT_TRUE(handler.UpdateBuffer(5000, records.data()));
        EXPECT_EQ(handler.GetBuffer()->GetBufferSize(), 131072u);
        EXPECT_TRUE(handler.UpdateBuffer(10, records.data()));
        EXPECT_EQ(handler.GetBuffer()->GetBufferSize(), 131072u) << "it never shrinks";

        handler.UpdateSrg(m_group.get());
        // The count follows the last upload, 10, and not the 5000 the buffer still has room for.
        EXPECT_EQ(CountConstant(), 10u);
        VQ::RHI::ShaderInputNameIndex bufferIndex("m_records");
        EXPECT_EQ(m_group->GetBufferView(bufferIndex).get(), handler.GetBuffer()->GetBufferView());

        // Past the largest power of two a 64-bit size holds, the byte count itself is the least size that holds it.
        const uint64_t top = uint64_t(1) << 63;
        const uint64_t most = std::numeric_limits<uint64_t>::max();
        // 0 gives the 64 KiB floor, 65536 stays as it is, and one byte more moves to the next
        // power. Above 2^63 another doubling would overflow 64 bits, so those sizes come back
        // unchanged.
        const std::vector<std::pair<uint64_t, uint64_t>> poolSizes = { { 0, 65536 }, { 65536, 65536 }, { 65537, 131072 },
            { 1000000, 1048576 }, { top, top }, { top + 1, top + 1 }, { most, most } };
        for (const auto& [bytes, pool] : poolSizes)
        {
            EXPECT_EQ(GpuBufferHandler::GetPoolSize(bytes), pool) << bytes;
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(GpuBufferHandlerTest, AnEmptyUploadStoresTheCountAndAFormatDecidesTheElementSize)
    {
        GpuBufferHandler handler(Descriptor());
        const uint8_t unused = 0;
        // Uploading zero elements counts as success and is not an error.
        EXPECT_TRUE(handler.UpdateBuffer(0, &unused));
        EXPECT_EQ(handler.GetElementCount(), 0u);
        handler.UpdateSrg(m_group.get());
        EXPECT_EQ(CountConstant(), 0u);

        GpuBufferHandler::Descriptor typed = Descriptor();
        // Deliberately disagrees with the format: four 32-bit channels are 16 bytes, and that
        // result wins over the 3.
        typed.m_elementSize = 3;
        typed.m_elementFormat = VQ::RHI::Format::R32G32B32A32_FLOAT;
        EXPECT_EQ(GpuBufferHandler(typed).GetElementSize(), 16u);

        std::vector<uint8_t> perDevice(64, 1);
        // The overload taking a map gets one data pointer per device index; 4 elements of 16 bytes
        // use exactly the 64 bytes supplied.
        EXPECT_TRUE(handler.UpdateBuffer(VQStd::unordered_map<int, const void*>{ { 0, perDevice.data() } }, 4));
        EXPECT_EQ(handler.GetElementCount(), 4u);
    }

    TEST_F(GpuBufferHandlerTest, MissingInputsAreReportedAndAReleasedHandlerBindsNothing)
    {
        GpuBufferHandler missing(Descriptor("m_absent", "m_noCount"));
        // Comparing the whole list shows that a missing buffer input does not stop the count input
        // from being checked, and that nothing else is reported.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "GpuBufferHandler: Unable to find m_absent in RecordSrg shader resource group.",
                                        "GpuBufferHandler: Unable to find m_noCount in RecordSrg shader resource group." }));
        EXPECT_FALSE(missing.IsValid());
        const uint8_t data[16] = {};
        EXPECT_FALSE(missing.UpdateBuffer(1, data));

        GpuBufferHandler handler(Descriptor());
        EXPECT_TRUE(handler.UpdateBuffer(1, data));
        handler.Release();
        EXPECT_FALSE(handler.IsValid());
        VQ::RHI::ShaderInputNameIndex countIndex("m_recordCount");
        // Resolves the name to an index first, because GetConstantIndex() is used right after.
        ASSERT_TRUE(countIndex.ValidateOrFindConstantIndex(m_group->GetLayout()));
        // 9 differs from both 0 and the uploaded count of 1, so a write of either by the released
        // handler would show.
        m_group->SetConstant(countIndex.GetConstantIndex(), uint32_t(9));
        handler.UpdateSrg(m_group.get());
        VQ::RHI::ShaderInputNameIndex bufferIndex("m_records");
        EXPECT_EQ(m_group->GetBufferView(bufferIndex), nullptr);
        EXPECT_EQ(CountConstant(), 9u) << "nothing written";
    }

    TEST_F(GpuBufferHandlerTest, ACountWhoseBytesDoNotFitThirtyTwoBitsIsRefused)
    {
        GpuBufferHandler handler(Descriptor());
        std::vector<uint8_t> records(64, 3);
        ASSERT_TRUE(handler.UpdateBuffer(4, records.data()));
        // Starts the error count afresh for the six refusals expected below: three counts, each
        // through both overloads.
        m_trace.Clear();
        // 16-byte elements: 2^28 elements are 2^32 bytes, 2^28 + 1 are 2^32 + 16 bytes.
        for (const uint32_t count : { 0x10000000u, 0x10000001u, 0xFFFFFFFFu })
        {
            // In 32 bits the first two sizes would wrap to 0 and 16 bytes and seem to fit the
            // existing buffer. The source holds only 64 bytes, so accepting such a count would
            // also promise data that is not there.
            EXPECT_FALSE(handler.UpdateBuffer(count, records.data())) << count;
            EXPECT_FALSE(handler.UpdateBuffer(VQStd::unordered_map<int, const void*>{ { 0, records.data() } }, count)) << count;
            EXPECT_EQ(handler.GetElementCount(), 4u) << count;
        }
        EXPECT_EQ(handler.GetBuffer()->GetBufferSize(), 65536u);
        EXPECT_EQ(m_trace.Errors().size(), 6u);
        handler.UpdateSrg(m_group.get());
        EXPECT_EQ(CountConstant(), 4u) << "the group never promises more elements than were uploaded";
    }

    TEST_F(GpuBufferHandlerTest, AnUploadTheBufferCannotGrowForKeepsTheCountOfTheLastOne)
    {
        GpuBufferHandler handler(Descriptor());
        std::vector<uint8_t> records(5000 * 16, 5);
        ASSERT_TRUE(handler.UpdateBuffer(4, records.data()));
        // The larger hardware buffer is refused, so the buffer keeps its 64 KiB.
        m_rhi->Log().FailOn("BufferPool0.InitBufferInternal", VQ::RHI::ResultCode::OutOfMemory);
        // 80000 bytes need a 128 KiB buffer, so both overloads have to grow and both meet the
        // forced failure.
        EXPECT_FALSE(handler.UpdateBuffer(5000, records.data()));
        EXPECT_FALSE(handler.UpdateBuffer(VQStd::unordered_map<int, const void*>{ { 0, records.data() } }, 5000));
        m_rhi->Log().StopFailing("BufferPool0.InitBufferInternal");
        EXPECT_EQ(handler.GetBuffer()->GetBufferSize(), 65536u);
        EXPECT_EQ(handler.GetElementCount(), 4u);
        handler.UpdateSrg(m_group.get());
        EXPECT_EQ(CountConstant(), 4u) << "the group promises elements the buffer has no room for";
    }

    TEST_F(GpuBufferHandlerTest, ABufferThePoolRefusedIsMadeAtTheNextUpload)
    {
        // Set before the handler is constructed, so its first attempt to make a buffer already
        // fails.
        m_rhi->Log().FailOn("BufferPool0.InitBufferInternal", VQ::RHI::ResultCode::OutOfMemory);
        GpuBufferHandler handler(Descriptor());
        std::vector<uint8_t> records(3 * 16, 7);
        EXPECT_FALSE(handler.IsValid());
        EXPECT_FALSE(handler.UpdateBuffer(3, records.data())) << "the pool still refuses";
        m_rhi->Log().StopFailing("BufferPool0.InitBufferInternal");

        // The same handler recovers without being set up again: the upload itself makes the
        // buffer.
        ASSERT_TRUE(handler.UpdateBuffer(3, records.data()));
        ASSERT_TRUE(handler.IsValid());
        EXPECT_EQ(handler.GetBuffer()->GetBufferSize(), 65536u);
        handler.UpdateSrg(m_group.get());
        EXPECT_EQ(CountConstant(), 3u);

        // A released handler has forgotten where its buffer goes: it makes none.
        handler.Release();
        // The pool no longer refuses here, so this failure comes from the release alone.
        EXPECT_FALSE(handler.UpdateBuffer(3, records.data()));
        EXPECT_FALSE(handler.IsValid());
    }
} // namespace
