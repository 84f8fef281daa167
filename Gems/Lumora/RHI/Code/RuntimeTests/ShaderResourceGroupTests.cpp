/*
 * Tests the state a shader resource group keeps by itself, mostly without a pool: its data, the
 * marks for changed resource types, view hashes and the queued flag. SetData replaces the stored
 * data but adds the new data's marks to those still pending. A count per type then decides how
 * many later compiles write that type again, and CompileWrites plays the pool's part in ageing
 * those counts. The last test follows the log lines written when an acceleration structure view in
 * a slot is swapped.
 */
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestShaderResourceGroup.h>

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/RHIUtils.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;
    using Mask = DeviceShaderResourceGroupData::ResourceTypeMask;
    using Type = DeviceShaderResourceGroupData::ResourceType;

    // Offers a finalised layout with an image input and a 4-byte constant, enough to mark two
    // different resource types. Groups are made in the tests themselves.
    class SrgTest : public ::testing::Test
    {
    protected:
        SrgTest()
        {
            m_layout = ShaderResourceGroupLayout::Create();
            m_layout->AddShaderInput(ShaderInputImageDescriptor(
                VQ::Name("Albedo"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0, 0));
            m_layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Tint"), 0, 4, 1, 0));
            m_layout->SetBindingSlot(3);
            EXPECT_TRUE(m_layout->Finalize());
        }

        //! How the pool compiles a group: only when a type is enabled, then the types age.
        bool CompileWrites(DeviceShaderResourceGroup& group, Mask type)
        {
            // Returns before the ageing step, so a compile with nothing enabled leaves the counts
            // alone.
            if (!group.IsAnyResourceTypeUpdated())
            {
                return false;
            }
            // Read before the next call, which advances the counts and may switch the type off.
            const bool writes = group.IsResourceTypeEnabledForCompilation(static_cast<uint32_t>(type));
            group.DisableCompilationForAllResourceTypes();
            return writes;
        }

        TestRhiEnvironment m_rhi{ 2 };
        VQStd::intrusive_ptr<ShaderResourceGroupLayout> m_layout;
    };

    TEST_F(SrgTest, FactoryMakesDeviceGroupsOfTheBackEnd)
    {
        Ptr<DeviceShaderResourceGroup> group = Factory::Get().CreateShaderResourceGroup();
        ASSERT_TRUE(group);
        // The slot value of a group that no pool has initialised yet.
        EXPECT_EQ(group->GetBindingSlot(), 0xFFFFFFFFu);
        EXPECT_FALSE(group->IsQueuedForCompile());
        EXPECT_FALSE(group->IsAnyResourceTypeUpdated());
        EXPECT_EQ(group->GetData().GetLayout(), nullptr);

        m_rhi.Log().FailOn("Factory.CreateShaderResourceGroup", ResultCode::Fail);
        // A failing back end makes the factory return null, so callers have to check the pointer.
        EXPECT_FALSE(Factory::Get().CreateShaderResourceGroup());
    }

    TEST_F(SrgTest, DataRequestsJoinTheirMasksAndTheLastDataIsKept)
    {
        Ptr<TestDeviceShaderResourceGroup> group(new TestDeviceShaderResourceGroup);
        DeviceShaderResourceGroupData constants(m_layout.get());
        const uint32_t tint = 7;
        ASSERT_TRUE(constants.SetConstantRaw(constants.FindShaderInputConstantIndex(VQ::Name("Tint")), &tint, sizeof(tint)));
        DeviceShaderResourceGroupData samplers(m_layout.get());
        // Marks samplers by hand, as the layout has no sampler input that could be set.
        samplers.EnableResourceTypeCompilation(Mask::SamplerMask);

        group->SetData(constants);
        // Ages the constants once, from 0 to 1, so that the next SetData can show whether their
        // count is left alone.
        group->DisableCompilationForAllResourceTypes();
        EXPECT_EQ(group->GetResourceTypeIteration(Type::ConstantData), 1u);
        group->SetData(samplers);

        // The new data marks samplers only; the constants are still enabled because the group
        // joins the masks and they have not used up their run.
        EXPECT_TRUE(group->IsResourceTypeEnabledForCompilation(static_cast<uint32_t>(Mask::ConstantDataMask)));
        EXPECT_TRUE(group->IsResourceTypeEnabledForCompilation(static_cast<uint32_t>(Mask::SamplerMask)));
        EXPECT_FALSE(group->IsResourceTypeEnabledForCompilation(static_cast<uint32_t>(Mask::ImageViewMask)));
        // Only the types the new data marks start counting again.
        EXPECT_EQ(group->GetResourceTypeIteration(Type::ConstantData), 1u);
        EXPECT_EQ(group->GetResourceTypeIteration(Type::Sampler), 0u);
        // The stored data is the last one given, so its own mask names samplers alone, unlike the
        // joined mask of the group.
        EXPECT_EQ(group->GetData().GetUpdateMask(), static_cast<uint32_t>(Mask::SamplerMask));
    }

    TEST_F(SrgTest, ChangedTypeIsWrittenOnLimitPlusOneCompiles)
    {
        // With a limit of 2, a changed type is written by 2 + 1 = 3 compiles.
        Ptr<TestDeviceShaderResourceGroup> group(new TestDeviceShaderResourceGroup(2));
        DeviceShaderResourceGroupData data(m_layout.get());
        data.EnableResourceTypeCompilation(Mask::ConstantDataMask);
        group->SetData(data);

        std::vector<bool> written;
        for (int compile = 0; compile < 4; ++compile)
        {
            written.push_back(CompileWrites(*group, Mask::ConstantDataMask));
        }
        // The first three compiles write; during the third the type passes its limit and is
        // switched off, so the fourth returns early.
        EXPECT_EQ(written, (std::vector<bool>{ true, true, true, false }));

        // Nothing enabled: no compile reaches the back end and the counts stay.
        const uint32_t iteration = group->GetResourceTypeIteration(Type::ConstantData);
        group->DisableCompilationForAllResourceTypes();
        EXPECT_EQ(group->GetResourceTypeIteration(Type::ConstantData), iteration);

        // A change in the meantime restarts the run.
        group->SetData(data);
        CompileWrites(*group, Mask::ConstantDataMask);
        // The compile above moved the count from 0 to 1. Without this reset only two writes would
        // remain and the result would be true, true, false, false.
        group->ResetResourceTypeIteration(Type::ConstantData);
        written.clear();
        for (int compile = 0; compile < 4; ++compile)
        {
            written.push_back(CompileWrites(*group, Mask::ConstantDataMask));
        }
        EXPECT_EQ(written, (std::vector<bool>{ true, true, true, false }));
    }

    TEST_F(SrgTest, ViewHashesAreKeptPerInputName)
    {
        Ptr<TestDeviceShaderResourceGroup> group(new TestDeviceShaderResourceGroup);
        EXPECT_EQ(group->GetViewHash(VQ::Name("Albedo")), 0u);
        group->UpdateViewHash(VQ::Name("Albedo"), 0x1234u);
        EXPECT_EQ(group->GetViewHash(VQ::Name("Albedo")), 0x1234u);
        // A name that was never stored gives 0, the same as before the first update, and is not
        // affected by the hash of another name.
        EXPECT_EQ(group->GetViewHash(VQ::Name("Normal")), 0u);
    }

    TEST_F(SrgTest, DataHoldsItsViewsUntilReplaced)
    {
        Ptr<TestDeviceImage> image(new TestDeviceImage);
        image->Init(m_rhi.Device(0));
        Ptr<DeviceResourceView> view = image->GetResourceView(ImageViewDescriptor());
        // Created outside the inner scope: once the local data is gone, the group's copy is what
        // still holds the view from that side.
        Ptr<TestDeviceShaderResourceGroup> group(new TestDeviceShaderResourceGroup);
        {
            DeviceShaderResourceGroupData data(m_layout.get());
            ASSERT_TRUE(data.SetImageView(data.FindShaderInputImageIndex(VQ::Name("Albedo")), static_cast<const DeviceImageView*>(view.get())));
            group->SetData(data);
        }
        // Measured after the local data has released its reference, so replacing the group's data
        // must lower the count by exactly one.
        const int32_t held = view->GetUseCount();
        // Default data has no layout and no views, so setting it empties the group.
        group->SetData(DeviceShaderResourceGroupData());
        EXPECT_EQ(view->GetUseCount(), held - 1);
        EXPECT_EQ(group->GetData().GetLayout(), nullptr);
    }

    TEST_F(SrgTest, MultiDeviceGroupIsQueuedWhenAnyDeviceGroupIs)
    {
        Ptr<TestShaderResourceGroup> group(new TestShaderResourceGroup);
        EXPECT_FALSE(group->IsQueuedForCompile());
        EXPECT_EQ(group->GetBindingSlot(), 0xFFFFFFFFu);

        Ptr<TestDeviceShaderResourceGroup> first(new TestDeviceShaderResourceGroup);
        Ptr<TestDeviceShaderResourceGroup> second(new TestDeviceShaderResourceGroup);
        group->SetDeviceGroup(0, first);
        group->SetDeviceGroup(1, second);
        EXPECT_FALSE(group->IsQueuedForCompile());
        // Only the second device group is changed, so a check that looked at the first one alone
        // would miss it.
        second->SetQueuedForCompile(true);
        EXPECT_TRUE(group->IsQueuedForCompile());
        EXPECT_EQ(group->GetDeviceShaderResourceGroup(1).get(), second.get());
    }

    TEST_F(SrgTest, AccelerationStructureViewChangesAreLoggedWhenAsked)
    {
        VQStd::intrusive_ptr<ShaderResourceGroupLayout> layout = ShaderResourceGroupLayout::Create();
        // Uses its own layout, as the fixture's layout has no buffer input.
        layout->AddShaderInput(ShaderInputBufferDescriptor(
            VQ::Name("Scene"), ShaderInputBufferAccess::Read, ShaderInputBufferType::AccelerationStructure, 1, 4, 0, 0));
        layout->SetBindingSlot(2);
        ASSERT_TRUE(layout->Finalize());
        // Makes a 64-byte buffer on device 0 and a raw view over all of it. The descriptor is set
        // before Init, and the bind flags are the one thing that varies between the calls.
        const auto bufferView = [this](BufferBindFlags bindFlags)
        {
            Ptr<TestDeviceBuffer> buffer(new TestDeviceBuffer);
            BufferDescriptor descriptor;
            descriptor.m_bindFlags = bindFlags;
            descriptor.m_byteCount = 64;
            buffer->SetDescriptor(descriptor);
            buffer->Init(m_rhi.Device(0));
            return Ptr<DeviceResourceView>(buffer->GetResourceView(BufferViewDescriptor::CreateRaw(0, 64)));
        };
        // The flag for acceleration structures is what sets this view apart from the plain one
        // below.
        const Ptr<DeviceResourceView> tlas = bufferView(BufferBindFlags::RayTracingAccelerationStructure | BufferBindFlags::ShaderRead);
        const Ptr<DeviceResourceView> plain = bufferView(BufferBindFlags::ShaderRead);
        const auto dataWith = [&layout](const Ptr<DeviceResourceView>& view)
        {
            DeviceShaderResourceGroupData data(layout.get());
            data.SetBufferView(data.FindShaderInputBufferIndex(VQ::Name("Scene")), static_cast<const DeviceBufferView*>(view.get()));
            return data;
        };

        Ptr<TestDeviceShaderResourceGroup> group(new TestDeviceShaderResourceGroup);
        VqTest::RecordingTrace trace;
        // Fills the slot with the structure while logging is off, so the first logged call below
        // has an old view to swap away from.
        group->SetData(dataWith(tlas));
        EXPECT_TRUE(trace.Printfs().empty()) << "logged only when asked";

        r_rayTracingBlasLifetimeLog = true;
        group->SetData(dataWith(plain));
        // Sets the same view again; the slot does not change, so no second line may appear.
        group->SetData(dataWith(plain));
        // The switch is global. It is turned off before the ASSERT below, which could leave the
        // test early and keep logging on for later tests.
        r_rayTracingBlasLifetimeLog = false;
        ASSERT_EQ(trace.Printfs().size(), 1u) << "the swap away from the structure, not the unchanged slot";
        const std::string line = trace.Printfs()[0];
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // check.
        EXPECT_EQ(line.rfind("RayTracingBlasLifetime: [", 0), 0u) << line;
        EXPECT_NE(line.find("][RHI_RTAS_SRG_DATA] srg="), std::string::npos) << line;
        EXPECT_NE(line.find(" slot=0 oldView="), std::string::npos) << line;
        // The trailing space is part of the check: without it a count such as 20 would match too.
        EXPECT_NE(line.find("newViewRefs=2 "), std::string::npos) << line;
    }
} // namespace
