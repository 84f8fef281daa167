#pragma once
// The scene's display mapper. It owns a small image pool for the lookup-table
// images display-mapper passes fill on the GPU (one per name, kept until the
// processor deactivates), a cache of lookup-table images built on the CPU from
// lookup-table assets (kept for the processor's life; an image that could not
// be made is reported once and tried again once its asset is reloaded), and
// the registered configuration. Its
// static helpers assemble the parameter block of the ACES output transform.
//
// Called on the render thread, like every feature processor; nothing locks.

#include <ACES/Aces.h>
#include <ACES/DisplayMapperFeatureProcessorInterface.h>

#include <Lumora/RHI/ImagePool.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>
#include <Lumora/RHI.Reflect/Format.h>

#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>

#include <optional>

namespace VQ::Render
{
    class AcesDisplayMapperFeatureProcessor final : public DisplayMapperFeatureProcessorInterface
    {
    public:
        VQ_RTTI(AcesDisplayMapperFeatureProcessor, "{5AE4B0F6-3F4E-4F6D-A6A4-1D4E6D0E7B13}", DisplayMapperFeatureProcessorInterface)
        VQ_CLASS_ALLOCATOR(AcesDisplayMapperFeatureProcessor, VQ::SystemAllocator)

        static constexpr const char* AcesLutImageName = "AcesLutImage";
        //! Owned lookup tables are 32 × 32 × 32 texels of four 16-bit floats.
        static constexpr uint32_t LutSize = 32;

        static void Reflect(VQ::ReflectContext* context);

        // The output transform's parameter block.
        static void ApplyLdrOdtParameters(DisplayMapperParameters* outParameters);
        static void ApplyHdrOdtParameters(DisplayMapperParameters* outParameters, const OutputDeviceTransformType& odtType);
        static void GetAcesDisplayMapperParameters(DisplayMapperParameters* outParameters, OutputDeviceTransformType odtType);
        static OutputDeviceTransformType GetOutputDeviceTransformType(VQ::RHI::Format bufferFormat);
        static ShaperParams GetShaperParameters(ShaperPresetType shaperPreset, float customMinEv = 0.0f, float customMaxEv = 0.0f);
        //! ACES operation, no grading table; the name and the overrides stay.
        static void GetDefaultDisplayMapperConfiguration(DisplayMapperConfigurationDescriptor& config);

        //! The 16-bit float texels of a lookup table: N³ texels of red, green, blue and alpha 0.875 (bits 0x3B00),
        //! the texel at x + y × N + z × N² from the value triple (x × N + y) × N + z. Empty for an empty grid or
        //! fewer than 3 × N³ values.
        static VQStd::vector<uint16_t> BuildLutTexels(const LookupTableAsset& lookupTable);

        // FeatureProcessor
        void Activate() override {}
        void Deactivate() override;
        void Simulate(const SimulatePacket& packet) override;
        void Render(const RenderPacket&) override {}

        // DisplayMapperFeatureProcessorInterface
        void GetOwnedLut(DisplayMapperLut& displayMapperLut, const VQ::Name& lutName) override;
        void GetDisplayMapperLut(DisplayMapperLut& displayMapperLut) override;
        void GetLutFromAssetLocation(DisplayMapperAssetLut& displayMapperAssetLut, const VQStd::string& assetPath) override;
        void GetLutFromAssetId(DisplayMapperAssetLut& displayMapperAssetLut, VQ::Data::AssetId assetId) override;
        void RegisterDisplayMapperConfiguration(const DisplayMapperConfigurationDescriptor& config) override;
        void UnregisterDisplayMapperConfiguration() override;
        const DisplayMapperConfigurationDescriptor* GetDisplayMapperConfiguration() override;

    private:
        static ShaperParams GetPresetShaperParameters(ShaperPresetType shaperPreset, float customMinEv, float customMaxEv);
        void InitializeImagePool();
        void InitializeLutImage(const VQ::Name& lutName);
        //! Copies the owned table of the name into the output; false when there is none.
        bool CopyOwnedLut(DisplayMapperLut& displayMapperLut, const VQ::Name& lutName) const;

        VQ::RHI::Ptr<VQ::RHI::ImagePool> m_displayMapperImagePool;
        VQStd::unordered_map<VQ::Name, DisplayMapperLut, VQ::NameHash> m_ownedLuts;
        VQStd::unordered_map<VQStd::string, DisplayMapperAssetLut> m_assetLuts;
        //! The assets whose image could not be made, by key, as they were then: held, so that a reload (new data
        //! under the id) is told from the same asset asked again.
        VQStd::unordered_map<VQStd::string, VQ::Data::Asset<VQ::RPI::AnyAsset>> m_failedAssetLuts;
        std::optional<DisplayMapperConfigurationDescriptor> m_displayMapperConfiguration;
    };
} // namespace VQ::Render
