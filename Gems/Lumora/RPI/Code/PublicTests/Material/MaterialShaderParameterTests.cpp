/*
 * Tests how MaterialShaderParameter stores a material's values: once per device in structured
 * buffer bytes, and a second time in the material SRG where an input is connected. The fixture
 * builds the member layout, a two-device RHI and, on demand, an SRG whose input names match part
 * of the members. A test then sets members by name or index and compares the raw bytes per device
 * with the SRG constant. Sampler members go through the registered IMaterialInstanceHandler, a
 * role played here by a small recording handler.
 */
#include "BytesOf.h"
#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/Image/Image.h>
#include <Lumora/RPI.Public/Material/MaterialInstanceData.h>
#include <Lumora/RPI.Public/Material/MaterialInstanceHandlerInterface.h>
#include <Lumora/RPI.Public/Material/TextureSamplerRegistry.h>
#include <Lumora/RPI.Public/Material/MaterialShaderParameter.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Public/Shader/ShaderSystem.h>

#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using Bytes = std::vector<uint8_t>;

    // Wraps a ready image view, so that a test controls which devices have a view and which read
    // index it reports, with no image asset behind it.
    class ViewImage final : public Image
    {
    public:
        explicit ViewImage(VQ::RHI::Ptr<VQ::RHI::ImageView> view) { m_imageView = std::move(view); }
    };

    using MaterialTestBytes::BytesOf;

    // Packs the floats one after another without padding, as the members store them: Floats({ 1,
    // 2, 3 }) gives 12 bytes.
    Bytes Floats(std::initializer_list<float> values)
    {
        Bytes bytes;
        for (float value : values)
        {
            const Bytes one = BytesOf(value);
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        return bytes;
    }

    //! The material system's sampler registry for one material, recording the ids it is asked with.
    class SamplerHandler : public VQ::Interface<IMaterialInstanceHandler>::Registrar
    {
    public:
        // The default state takes slot 0 of the four, so the first other state registered gets
        // index 1 and three of them fill the registry.
        SamplerHandler() { m_registry.Init(4, VQ::RHI::SamplerState()); }
        MaterialInstanceData RegisterMaterialInstance(VQ::Data::Instance<Material>) override { return {}; }
        void ReleaseMaterialInstance(const MaterialInstanceData&) override {}
        int32_t RegisterMaterialTexture(int32_t, int32_t, VQ::Data::Instance<Image>) override { return -1; }
        void ReleaseMaterialTexture(int32_t, int32_t, int32_t) override {}
        VQStd::shared_ptr<SharedSamplerState> RegisterTextureSampler(int32_t typeId, int32_t instanceId, const VQ::RHI::SamplerState& state) override
        {
            m_ids = { typeId, instanceId };
            // The registry answers with a pair whose first part is the shared state. The caller's
            // copy is what keeps the slot taken, so the handler stores none itself.
            return m_registry.RegisterTextureSampler(state).first;
        }
        VQ::RHI::SamplerState GetRegisteredTextureSampler(int32_t, int32_t, uint32_t index) override
        {
            // The result is used without a test for null, so the index must name a slot that holds
            // a state.
            return m_registry.GetSharedSamplerState(index)->m_samplerState;
        }
        void Compile() override {}

        TextureSamplerRegistry m_registry;
        // Starts at -1, so ids of 0 and above show that a registration came through.
        std::pair<int32_t, int32_t> m_ids{ -1, -1 };
    };

    //! Two devices, a material SRG with constants of every width the members need and one image input.
    class MaterialShaderParameterTest : public RpiTest::ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            // Two devices make per-device storage visible: a write that reached device 0 alone
            // would fail the checks on device 1.
            m_rhi = std::make_unique<VqTest::Rhi::TestRhiEnvironment>(2);
            m_rhi->System().SetPipelineStateCache(VQ::RHI::PipelineStateCache::Create(3));
            m_system = std::make_unique<ShaderSystem>();
            m_system->Init();

            // Eleven members, of which the SRG built below has inputs for six. The two ids are the
            // ones the MaterialShaderParameter constructor fills in by name.
            m_layout.AddMaterialParameter<int>("m_materialType", true);
            m_layout.AddMaterialParameter<int>("m_materialInstance", true);
            m_layout.AddMaterialParameter<bool>("flag");
            m_layout.AddMaterialParameter<float>("roughness");
            m_layout.AddMaterialParameter<VQ::Color>("tint3");
            m_layout.AddMaterialParameter<VQ::Color>("tint4");
            m_layout.AddMaterialParameter<VQ::Data::Asset<Image>>("albedo");
            m_layout.AddMaterialParameter<VQ::Data::Asset<Image>>("normal");
            m_layout.AddMaterialParameter<VQ::RHI::SamplerState>("sampler");
            m_layout.AddMaterialParameter<VQ::Vector3>("unconnected");
            m_layout.AddMaterialParameter<VQ::Matrix3x3>("transform");
            m_layout.FinalizeLayout();
            m_trace.Clear();
        }
        void TearDown() override
        {
            // The SRG is let go before the shader system and the RHI it was made with.
            m_srg = nullptr;
            m_system.reset();
            m_rhi.reset();
            ShaderAssetTest::TearDown();
        }

        //! The material SRG, its inputs named after the members they carry.
        VQ::Data::Instance<ShaderResourceGroup> MaterialSrg()
        {
            auto layout = VQ::RHI::ShaderResourceGroupLayout::Create();
            layout->SetName(VQ::Name("MaterialSrg"));
            layout->SetBindingSlot(2);
            layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
                VQ::Name("m_params.normal"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 1, 0, 1));
            // Packs the constants without gaps: flag at 0, roughness at 4, tint3 at 8, tint4 at 20
            // and albedo at 36, 40 bytes in all.
            uint32_t offset = 0;
            // A member finds its input under its name with the m_params. prefix or under the bare
            // name, as albedo shows. tint3 gets 12 bytes and tint4 gets 16, so that both widths of
            // a colour constant are covered.
            for (const auto& [name, bytes] : std::vector<std::pair<const char*, uint32_t>>{
                     { "m_params.flag", 4 }, { "m_params.roughness", 4 }, { "m_params.tint3", 12 }, { "m_params.tint4", 16 }, { "albedo", 4 } })
            {
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name(name), offset, bytes, 4, 1));
                offset += bytes;
            }
            ShaderAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetName(VQ::Name("Material"));
            creator.SetDrawListName(VQ::Name("forward"));
            const ShaderOptionGroup::LayoutPtr options = Layout({ Bool("o_fog", 0, 0) });
            // The helper returns a pointer to const while the creator takes a non-const one; the
            // cast bridges the two types.
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
            AddSupervariant(creator, "", { layout });
            EXPECT_TRUE(creator.EndAPI());
            VQ::Data::Asset<ShaderAsset> shader;
            EXPECT_TRUE(creator.End(shader));
            // Kept in the fixture as well, because Constant() reads values back from m_srg; a test
            // has to call this method before that one.
            m_srg = ShaderResourceGroup::Create(shader, VQ::Name("MaterialSrg"));
            EXPECT_TRUE(m_srg);
            // Six members find an input: five constants and one image. The two ids, sampler,
            // unconnected and transform have none and live in the structured buffer. The call
            // works on m_layout, so it has to run before a test writes through that layout; as a
            // constructor argument it does.
            EXPECT_EQ(m_layout.ConnectParametersToSrg(m_srg->GetLayout()), 6u);
            return m_srg;
        }

        const MaterialShaderParameterDescriptor* Member(const char* name) const
        {
            return m_layout.GetDescriptor(m_layout.GetParameterIndex(name));
        }
        // Copies the bytes of one member on one device, so the result can be kept and compared
        // after later writes.
        Bytes Read(const MaterialShaderParameter& parameter, const char* name, uint32_t device) const
        {
            const std::span<const uint8_t> bytes = parameter.GetRawBufferParameterData(Member(name), device);
            return Bytes(bytes.begin(), bytes.end());
        }
        Bytes Constant(const char* name) const
        {
            const std::span<const uint8_t> bytes = m_srg->GetConstantRaw(m_srg->FindShaderInputConstantIndex(VQ::Name(name)));
            return Bytes(bytes.begin(), bytes.end());
        }
        //! An image whose view lives on the devices of the mask, with read index 40 + the device index on each.
        VQ::Data::Instance<Image> NewImage(VQ::RHI::MultiDevice::DeviceMask deviceMask)
        {
            VQ::RHI::Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage;
            image->InitOnDevices(deviceMask, VQ::RHI::ImageDescriptor());
            // The fixture keeps the RHI image itself, while the ViewImage handed to the test
            // carries the view.
            m_images.push_back(image);
            VQ::RHI::Ptr<VQ::RHI::ImageView> view = image->GetImageView(VQ::RHI::ImageViewDescriptor());
            for (int device = 0; device < 2; ++device)
            {
                // A device outside the mask has no view: with the mask 0b01, device 0 gets its
                // index 40 and device 1 is skipped.
                if (auto deviceView = view->GetDeviceImageView(device))
                {
                    static_cast<VqTest::Rhi::TestDeviceImageView*>(deviceView.get())->SetBindlessIndices(40 + device, 0);
                }
            }
            return VQ::Data::Instance<Image>(new ViewImage(view));
        }

        std::unique_ptr<VqTest::Rhi::TestRhiEnvironment> m_rhi;
        std::unique_ptr<ShaderSystem> m_system;
        MaterialShaderParameterLayout m_layout;
        VQ::Data::Instance<ShaderResourceGroup> m_srg;
        std::vector<VQ::RHI::Ptr<VqTest::Rhi::TestImage>> m_images;
    };

    TEST_F(MaterialShaderParameterTest, ANewObjectHoldsOnlyItsIdsOnEveryDevice)
    {
        const MaterialShaderParameter parameter(3, 7, &m_layout, nullptr);
        const auto data = parameter.GetStructuredBufferData();
        ASSERT_EQ(data.size(), 2u);
        // The structure ends behind its last member, so the offset plus the size of that one gives
        // the number of bytes to compare.
        const MaterialShaderParameterDescriptor& last = m_layout.GetDescriptors().back();
        const uint32_t size = last.m_structuredBufferBinding.m_offset + last.m_structuredBufferBinding.m_elementSize;
        for (int device = 0; device < 2; ++device)
        {
            // Zero apart from the two ids, and that includes the image and sampler members: before
            // their first write they hold 0, not 0xFFFFFFFF. The ids are written out as
            // little-endian ints.
            Bytes expected(size, 0);
            std::memcpy(expected.data() + Member("m_materialType")->m_structuredBufferBinding.m_offset, "\3\0\0\0", 4);
            std::memcpy(expected.data() + Member("m_materialInstance")->m_structuredBufferBinding.m_offset, "\7\0\0\0", 4);
            const auto* bytes = static_cast<const uint8_t*>(data.at(device));
            EXPECT_EQ(Bytes(bytes, bytes + size), expected) << device;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
        // The devices here are 0 and 1; asking for device 2 gives an empty span.
        EXPECT_TRUE(parameter.GetRawBufferParameterData(Member("flag"), 2).empty());
    }

    // A device added while the material lives had only the bytes up to the member written first: the ids and the
    // members before were missing, and the material system, which copies the whole structure of every device, read
    // past the end of that device's bytes.
    TEST_F(MaterialShaderParameterTest, ADeviceAddedLaterHoldsTheWholeStructure)
    {
        MaterialShaderParameter parameter(3, 7, &m_layout, nullptr);
        // Written while devices 0 and 1 are the only ones, so the 0.5 that device 2 shows at the
        // end must be carried over from bytes already held.
        ASSERT_TRUE(parameter.SetParameter("roughness", 0.5f));
        ASSERT_EQ(m_rhi->System().AddVirtualDevice(0), VQStd::optional<int>(2));
        // The first write with device 2 present. flag was added to the layout before roughness, so
        // filling the new device just up to the written member would leave roughness out.
        ASSERT_TRUE(parameter.SetParameter("flag", true));
        EXPECT_EQ(parameter.GetStructuredBufferData().size(), 3u);
        for (const MaterialShaderParameterDescriptor& member : m_layout.GetDescriptors())
        {
            // Device 0 was there from the start and serves as the yardstick for each member, the
            // ones never written included.
            EXPECT_EQ(Read(parameter, member.m_name.c_str(), 2), Read(parameter, member.m_name.c_str(), 0)) << member.m_name.c_str();
        }
        EXPECT_EQ(Read(parameter, "m_materialType", 2), BytesOf(3));
        EXPECT_EQ(Read(parameter, "roughness", 2), BytesOf(0.5f));
    }

    TEST_F(MaterialShaderParameterTest, WritesGoToEveryDeviceAndTheConnectedConstant)
    {
        MaterialShaderParameter parameter(0, 0, &m_layout, MaterialSrg());
        const auto index = [&](const char* name) { return m_layout.GetParameterIndex(name); };

        EXPECT_TRUE(parameter.SetParameter(index("flag"), true));
        EXPECT_TRUE(parameter.SetParameter(index("roughness"), 0.5f));
        EXPECT_TRUE(parameter.SetParameter(index("unconnected"), VQ::Vector3(1.0f, 2.0f, 3.0f)));
        const VQ::Matrix3x3 transform =
            VQ::Matrix3x3::CreateFromRows(VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Vector3(4.0f, 5.0f, 6.0f), VQ::Vector3(7.0f, 8.0f, 9.0f));
        EXPECT_TRUE(parameter.SetParameter(index("transform"), transform));
        // Nine floats, row after row without padding, make 36 bytes; rows padded to four floats
        // would give 48.
        EXPECT_EQ(Read(parameter, "transform", 1), Floats({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
        for (uint32_t device = 0; device < 2; ++device)
        {
            // A bool fills four bytes, with its value in the lowest one.
            EXPECT_EQ(Read(parameter, "flag", device), (Bytes{ 1, 0, 0, 0 }));
            EXPECT_EQ(Read(parameter, "roughness", device), Floats({ 0.5f }));
            EXPECT_EQ(Read(parameter, "unconnected", device), Floats({ 1.0f, 2.0f, 3.0f }));
        }
        EXPECT_EQ(Constant("m_params.flag"), (Bytes{ 1, 0, 0, 0 }));
        EXPECT_EQ(Constant("m_params.roughness"), Floats({ 0.5f }));
        // Going back to false shows that a zero is really written, in the bytes and in the
        // constant.
        EXPECT_TRUE(parameter.SetParameter(index("flag"), false));
        EXPECT_EQ(Read(parameter, "flag", 1), (Bytes{ 0, 0, 0, 0 }));
        EXPECT_EQ(Constant("m_params.flag"), (Bytes{ 0, 0, 0, 0 }));

        // A colour keeps all four channels in the bytes; a 12-byte constant takes only r, g, b.
        const VQ::Color colour(0.1f, 0.2f, 0.3f, 0.4f);
        EXPECT_TRUE(parameter.SetParameter(index("tint3"), colour));
        EXPECT_TRUE(parameter.SetParameter(index("tint4"), colour));
        EXPECT_EQ(Read(parameter, "tint3", 1), Floats({ 0.1f, 0.2f, 0.3f, 0.4f }));
        EXPECT_EQ(Constant("m_params.tint3"), Floats({ 0.1f, 0.2f, 0.3f }));
        EXPECT_EQ(Constant("m_params.tint4"), Floats({ 0.1f, 0.2f, 0.3f, 0.4f }));
        // Checked before the refused writes that follow, so it speaks for the valid ones alone.
        EXPECT_TRUE(m_trace.Asserts().empty());

        // Null and out-of-range indices write nothing.
        const auto before = Read(parameter, "flag", 0);
        EXPECT_FALSE(parameter.SetParameter(MaterialShaderParameterLayout::Index(), true));
        // The layout has eleven members, so 99 is well outside. The call answers false, like the
        // one with the null index.
        EXPECT_FALSE(parameter.SetParameter(MaterialShaderParameterLayout::Index(99), 1.0f));
        EXPECT_EQ(Read(parameter, "flag", 0), before);
    }

    TEST_F(MaterialShaderParameterTest, ImagesWriteEachDevicesReadIndexOrBindTheirInput)
    {
        MaterialShaderParameter parameter(0, 0, &m_layout, MaterialSrg());
        const auto index = [&](const char* name) { return m_layout.GetParameterIndex(name); };

        // The view lives on device 0 only: device 1 reads 0. The constant takes the last device's index.
        EXPECT_TRUE(parameter.SetParameter(index("albedo"), NewImage(0b01)));
        EXPECT_EQ(Read(parameter, "albedo", 0), BytesOf(40u));
        EXPECT_EQ(Read(parameter, "albedo", 1), BytesOf(0u));
        // One constant serves all devices and they are written in order, so the 0 of device 1
        // replaces the 40 of device 0.
        EXPECT_EQ(Constant("albedo"), BytesOf(0u));

        // A null image is a valid write: it returns true and stores 0xFFFFFFFF, which differs from
        // the 0 of a device that has no view.
        EXPECT_TRUE(parameter.SetParameter(index("albedo"), VQ::Data::Instance<Image>()));
        EXPECT_EQ(Read(parameter, "albedo", 0), BytesOf(0xFFFFFFFFu));
        EXPECT_EQ(Read(parameter, "albedo", 1), BytesOf(0xFFFFFFFFu));
        EXPECT_EQ(Constant("albedo"), BytesOf(0xFFFFFFFFu));

        // An image input without a constant gets the image itself.
        const VQ::Data::Instance<Image> normal = NewImage(0b11);
        EXPECT_TRUE(parameter.SetParameter(index("normal"), normal));
        EXPECT_EQ(Read(parameter, "normal", 0), BytesOf(40u));
        EXPECT_EQ(Read(parameter, "normal", 1), BytesOf(41u));
        EXPECT_EQ(m_srg->GetImage(m_srg->FindShaderInputImageIndex(VQ::Name("m_params.normal")), 0), normal);
        EXPECT_TRUE(m_trace.Asserts().empty());

        // Sets the SRG constant and leaves the structured buffer alone: the constant becomes 12,
        // while device 1 still shows the 0xFFFFFFFF of the null image. For normal the answer is
        // false, since that member is connected to an image input and has no constant.
        EXPECT_TRUE(parameter.SetMaterialSrgDeviceReadIndex(Member("albedo"), 1, 12));
        EXPECT_EQ(Constant("albedo"), BytesOf(12));
        EXPECT_EQ(Read(parameter, "albedo", 1), BytesOf(0xFFFFFFFFu));
        EXPECT_FALSE(parameter.SetMaterialSrgDeviceReadIndex(Member("normal"), 0, 12));
    }

    // No handler is registered here, so nobody can hand out an index. The write still succeeds and
    // stores 0xFFFFFFFF, and asking for a shared state gives a default one.
    TEST_F(MaterialShaderParameterTest, ASamplerWithoutAMaterialSystemWritesNoIndex)
    {
        MaterialShaderParameter parameter(0, 0, &m_layout, nullptr);
        EXPECT_TRUE(parameter.SetParameter(m_layout.GetParameterIndex("sampler"), VQ::RHI::SamplerState()));
        EXPECT_EQ(Read(parameter, "sampler", 0), BytesOf(0xFFFFFFFFu));
        EXPECT_EQ(Read(parameter, "sampler", 1), BytesOf(0xFFFFFFFFu));
        EXPECT_TRUE(parameter.GetSharedSamplerState(0) == VQ::RHI::SamplerState());
    }

    TEST_F(MaterialShaderParameterTest, ASamplerIsRegisteredWithTheMaterialSystemAndHeldWhileUsed)
    {
        // Owns the registry in which the parameter holds a slot, so it is declared before the
        // parameter and destroyed after it.
        SamplerHandler handler;
        const VQ::RHI::SamplerState linear =
            VQ::RHI::SamplerState::Create(VQ::RHI::FilterMode::Linear, VQ::RHI::FilterMode::Linear, VQ::RHI::AddressMode::Clamp);
        {
            MaterialShaderParameter parameter(2, 5, &m_layout, nullptr);
            EXPECT_TRUE(parameter.SetParameter(m_layout.GetParameterIndex("sampler"), linear));
            // The handler is asked with the type and instance id the parameter was constructed
            // with, 2 and 5.
            EXPECT_EQ(handler.m_ids, (std::pair<int32_t, int32_t>{ 2, 5 }));
            EXPECT_EQ(Read(parameter, "sampler", 1), BytesOf(1u));
            EXPECT_TRUE(parameter.GetSharedSamplerState(1) == linear);
            // Held by the member: the same state comes back under the same index.
            EXPECT_EQ(handler.m_registry.RegisterTextureSampler(linear).first->m_samplerIndex, 1u);
        }
        // Released with the object: the index is free for the next new state.
        const VQ::RHI::SamplerState point =
            VQ::RHI::SamplerState::Create(VQ::RHI::FilterMode::Point, VQ::RHI::FilterMode::Linear, VQ::RHI::AddressMode::Mirror);
        // A state different from the earlier one, so index 1 cannot be a match with the old entry.
        // It is a slot given back; while linear was held, the next new state would have got 2.
        const auto next = handler.m_registry.RegisterTextureSampler(point);
        EXPECT_EQ(next.first->m_samplerIndex, 1u);
    }

    TEST_F(MaterialShaderParameterTest, ASamplerReplacedInAFullRegistryTakesTheSlotItLets)
    {
        SamplerHandler handler;
        // The states differ in their address mode alone, which is enough for the registry to give
        // each a slot of its own.
        const auto sampler = [](VQ::RHI::AddressMode mode) {
            return VQ::RHI::SamplerState::Create(VQ::RHI::FilterMode::Linear, VQ::RHI::FilterMode::Linear, mode);
        };
        MaterialShaderParameter parameter(0, 0, &m_layout, nullptr);
        ASSERT_TRUE(parameter.SetParameter(m_layout.GetParameterIndex("sampler"), sampler(VQ::RHI::AddressMode::Clamp)));
        ASSERT_EQ(Read(parameter, "sampler", 0), BytesOf(1u));
        // Slots 2 and 3 held elsewhere: the registry of four is full, slot 1 held only by the member.
        const auto heldOnce = handler.m_registry.RegisterTextureSampler(sampler(VQ::RHI::AddressMode::MirrorOnce)).first;
        const auto heldMirror = handler.m_registry.RegisterTextureSampler(sampler(VQ::RHI::AddressMode::Mirror)).first;
        ASSERT_TRUE(heldOnce && heldMirror);

        const VQ::RHI::SamplerState border = sampler(VQ::RHI::AddressMode::Border);
        // The old sampler has to be given up before the new one is registered. In the other order
        // the registry would still be full, with the default in slot 0, Clamp in 1 and the two
        // held here in 2 and 3, and border would find no slot.
        EXPECT_TRUE(parameter.SetParameter(m_layout.GetParameterIndex("sampler"), border));
        EXPECT_EQ(Read(parameter, "sampler", 0), BytesOf(1u));
        EXPECT_EQ(Read(parameter, "sampler", 1), BytesOf(1u));
        EXPECT_TRUE(parameter.GetSharedSamplerState(1) == border);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(MaterialShaderParameterTest, AWrongSizeIsAssertedAndWritesOnlyTheMember)
    {
        MaterialShaderParameter parameter(0, 0, &m_layout, nullptr);
        const Bytes eight{ 1, 2, 3, 4, 5, 6, 7, 8 };
        // Hands over raw bytes for device 0: eight of them for a member of four. The copy is cut
        // to the member's size, so the values 5 to 8 do not spill into tint3.
        parameter.SetStructuredBufferData(Member("roughness"), eight, 0);
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_EQ(m_trace.Asserts()[0],
            "Size mismatch when setting the Material Shader Parameter data for float roughness: expected: 4 bytes, provided 8 bytes");
        EXPECT_EQ(Read(parameter, "roughness", 0), (Bytes{ 1, 2, 3, 4 }));
        EXPECT_EQ(Read(parameter, "tint3", 0), Bytes(16, 0));
        // The write named device 0, so device 1 keeps its zeros.
        EXPECT_EQ(Read(parameter, "roughness", 1), Bytes(4, 0));

        m_trace.Clear();
        // An unknown name asserts and answers false; a null descriptor asserts and gives an empty
        // span. The two messages are expected in the order of the calls.
        EXPECT_FALSE(parameter.SetParameter("missing", 1.0f));
        EXPECT_TRUE(parameter.GetRawBufferParameterData(nullptr, 0).empty());
        EXPECT_EQ(m_trace.Asserts(),
            (std::vector<std::string>{ "Member index missing not found in MaterialShaderParameter", "GetRawBufferParameterData: desc is nullptr!" }));
    }

    TEST_F(MaterialShaderParameterTest, WithoutALayoutThereAreNoBytes)
    {
        // A layout with no members. The constructor reports the layout first and then the two ids
        // it cannot place, and the object ends up with bytes for no device.
        const MaterialShaderParameterLayout empty;
        const MaterialShaderParameter parameter(1, 2, &empty, nullptr);
        EXPECT_TRUE(parameter.GetStructuredBufferData().empty());
        EXPECT_EQ(m_trace.Asserts(),
            (std::vector<std::string>{ "MaterialShaderParameter needs a layout", "Member index m_materialType not found in MaterialShaderParameter",
                "Member index m_materialInstance not found in MaterialShaderParameter" }));
    }
} // namespace
