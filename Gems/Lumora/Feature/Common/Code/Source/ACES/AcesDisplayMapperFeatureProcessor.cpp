/*
 * Supplies the display mapper with what it needs to turn scene colour into display colour: output
 * transform parameters, shapers, lookup table images and an optional registered configuration. The
 * parameter functions only compute from the tables in Aces.cpp. Writable tables are made on first
 * request in a pool owned here and kept by name until Deactivate. Tables from assets are converted
 * to half-float texels, uploaded as streaming images and cached by asset id. Failed uploads are
 * remembered separately, so that they can be tried again without repeating the error.
 */
#include <ACES/AcesDisplayMapperFeatureProcessor.h>

#include <RenderBudget.h>

#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>
#include <Lumora/RPI.Public/Image/StreamingImagePool.h>
#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>

#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace VQ::Render
{
    namespace
    {
        constexpr const char* Window = "AcesDisplayMapperFeatureProcessor";
        // The three bits together are 0x7; both the LDR and the HDR setup switch all of them on.
        constexpr uint32_t AllFlags = AlterSurroundFlag | ApplyDesaturationFlag | ApplyCATD60toD65Flag;
        constexpr float SurroundGamma = 0.9811f;
        constexpr float MiddleGrey = 0.18f;
        // The alpha of texels built from a lookup table, as it has always been stored.
        constexpr uint16_t LutAlphaBits = 0x3B00;

        // The hardware interface makes its image objects for its pools only; this one is initialised in the
        // processor's own pool.
        class LutImageObject final : public VQ::RHI::Image
        {
        public:
            VQ_CLASS_ALLOCATOR(LutImageObject, VQ::SystemAllocator);
        };

        //! The 16-bit float nearest the value, ties to even.
        uint16_t ToHalf(float value)
        {
            // The conversion does the rounding and memcpy then takes the raw bits, without
            // breaking aliasing rules. A value of 1.0 gives 0x3C00.
            const _Float16 half = static_cast<_Float16>(value);
            uint16_t bits = 0;
            std::memcpy(&bits, &half, sizeof(bits));
            return bits;
        }
    } // namespace

    void AcesDisplayMapperFeatureProcessor::Reflect(VQ::ReflectContext* context)
    {
        // Other kinds of reflection context fail the cast and are ignored.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AcesDisplayMapperFeatureProcessor, VQ::RPI::FeatureProcessor>()->Version(0);
        }
    }

    void AcesDisplayMapperFeatureProcessor::ApplyLdrOdtParameters(DisplayMapperParameters* outParameters)
    {
        if (!outParameters)
        {
            VQ_Assert(false, "The pOutParameters must not to be null pointer.");
            return;
        }
        // These limits equal the output values of the 48-nit spline's minimum and maximum points
        // in Aces.cpp, so change both together.
        outParameters->m_cinemaLimits[0] = 0.02f;
        outParameters->m_cinemaLimits[1] = 48.0f;
        outParameters->m_acesSplineParams = GetAcesODTParameters(OutputDeviceTransformType::OutputDeviceTransformType_48Nits);
        outParameters->m_outputDisplayTransformFlags = AllFlags;
        // Mode 0 marks the 48-nit path for the shaders; the HDR setup writes 1.
        outParameters->m_outputDisplayTransformMode = 0;
        outParameters->m_XYZtoDisplayPrimaries = GetColorConvertionMatrix(ColorConvertionMatrixType::XYZ_To_Rec709);
        outParameters->m_surroundGamma = SurroundGamma;
        outParameters->m_gamma = 2.2f;
    }

    void AcesDisplayMapperFeatureProcessor::ApplyHdrOdtParameters(DisplayMapperParameters* outParameters, const OutputDeviceTransformType& odtType)
    {
        if (!outParameters)
        {
            VQ_Assert(false, "The pOutParameters must not to be null pointer.");
            return;
        }
        // The upper limit in stops above middle grey, matching the upper end of the same
        // transform's shaper range in Aces.cpp. It starts at the 1000-nit value, which an
        // unexpected type keeps after the assertion.
        float stopLimit = 10.0f;
        switch (odtType)
        {
        case OutputDeviceTransformType::OutputDeviceTransformType_1000Nits:
            stopLimit = 10.0f;
            break;
        case OutputDeviceTransformType::OutputDeviceTransformType_2000Nits:
            stopLimit = 11.0f;
            break;
        case OutputDeviceTransformType::OutputDeviceTransformType_4000Nits:
            stopLimit = 12.0f;
            break;
        default:
            VQ_Assert(false, "Invalid output device transform type.");
            break;
        }
        // The lower limit is 0.18 × 2^-12, about 0.000044. The upper one is 0.18 × 2^10 = 184.32
        // for 1000 nits, 368.64 for 2000 and 737.28 for 4000.
        outParameters->m_cinemaLimits[0] = MiddleGrey * std::exp2f(-12.0f);
        outParameters->m_cinemaLimits[1] = MiddleGrey * std::exp2f(stopLimit);
        outParameters->m_acesSplineParams = GetAcesODTParameters(odtType);
        outParameters->m_outputDisplayTransformFlags = AllFlags;
        outParameters->m_outputDisplayTransformMode = 1;
        // HDR output uses Rec. 2020 primaries, where the 48-nit setup uses Rec. 709.
        outParameters->m_XYZtoDisplayPrimaries = GetColorConvertionMatrix(ColorConvertionMatrixType::XYZ_To_Rec2020);
        outParameters->m_surroundGamma = SurroundGamma;
        outParameters->m_gamma = 1.0f;
    }

    void AcesDisplayMapperFeatureProcessor::GetAcesDisplayMapperParameters(DisplayMapperParameters* outParameters, OutputDeviceTransformType odtType)
    {
        // Picks the setup by type. An unsupported type asserts and leaves outParameters as it was,
        // so the caller should not count on the block being filled.
        switch (odtType)
        {
        case OutputDeviceTransformType::OutputDeviceTransformType_48Nits:
            ApplyLdrOdtParameters(outParameters);
            break;
        case OutputDeviceTransformType::OutputDeviceTransformType_1000Nits:
        case OutputDeviceTransformType::OutputDeviceTransformType_2000Nits:
        case OutputDeviceTransformType::OutputDeviceTransformType_4000Nits:
            ApplyHdrOdtParameters(outParameters, odtType);
            break;
        default:
            VQ_Assert(false, "This ODT type[%d] is not supported.", static_cast<int>(odtType));
            break;
        }
    }

    OutputDeviceTransformType AcesDisplayMapperFeatureProcessor::GetOutputDeviceTransformType(VQ::RHI::Format bufferFormat)
    {
        // The buffer format alone decides: 10-bit colour means the 1000-nit transform, and the two
        // 8-bit layouts mean 48 nits. The 2000 and 4000-nit transforms are never chosen here. Any
        // other format asserts and falls back to 48 nits.
        switch (bufferFormat)
        {
        case VQ::RHI::Format::R10G10B10A2_UNORM:
            return OutputDeviceTransformType::OutputDeviceTransformType_1000Nits;
        case VQ::RHI::Format::R8G8B8A8_UNORM:
        case VQ::RHI::Format::B8G8R8A8_UNORM:
            return OutputDeviceTransformType::OutputDeviceTransformType_48Nits;
        default:
            VQ_Assert(false, "Not yet supported.");
            return OutputDeviceTransformType::OutputDeviceTransformType_48Nits;
        }
    }

    ShaperParams AcesDisplayMapperFeatureProcessor::GetShaperParameters(ShaperPresetType shaperPreset, float customMinEv, float customMaxEv)
    {
        // The preset function does the arithmetic unchecked; its result is tested here in one
        // place for both custom ranges. Callers should therefore use this method rather than
        // GetPresetShaperParameters.
        const ShaperParams shaper = GetPresetShaperParameters(shaperPreset, customMinEv, customMaxEv);
        // Equal custom bounds (the defaults among them), bounds of no number or past the float's range leave no range to
        // map: the shaders would scale every colour by infinity, not-a-number or 0 and show nothing. Such a range maps
        // nothing, as an unknown preset does.
        if (!std::isfinite(shaper.m_scale) || shaper.m_scale == 0.0f || !std::isfinite(shaper.m_bias))
        {
            VQ_Error("DisplayMapperPass", false, "The custom shaper range has no finite width.");
            return ShaperParams{ ShaperType::Linear, 0.0f, 1.0f };
        }
        return shaper;
    }

    ShaperParams AcesDisplayMapperFeatureProcessor::GetPresetShaperParameters(
        ShaperPresetType shaperPreset, float customMinEv, float customMaxEv)
    {
        switch (shaperPreset)
        {
        case ShaperPresetType::None:
            return ShaperParams{ ShaperType::Linear, 0.0f, 1.0f };
        case ShaperPresetType::LinearCustomRange:
        {
            // The custom bounds are stops around middle grey, turned into linear values first. For
            // -1 to 1 they are 0.09 and 0.36, so the scale is about 3.7037 and the bias about
            // -0.3333. Linear 0.09 then maps to 0, 0.36 to 1, and middle grey to about 0.3333, not
            // to 0.5 as with the logarithmic shaper.
            const float low = MiddleGrey * std::exp2f(customMinEv);
            const float high = MiddleGrey * std::exp2f(customMaxEv);
            const float scale = 1.0f / (high - low);
            return ShaperParams{ ShaperType::Linear, -low * scale, scale };
        }
        case ShaperPresetType::Log2_48Nits:
            return GetAcesShaperParameters(OutputDeviceTransformType::OutputDeviceTransformType_48Nits);
        case ShaperPresetType::Log2_1000Nits:
            return GetAcesShaperParameters(OutputDeviceTransformType::OutputDeviceTransformType_1000Nits);
        case ShaperPresetType::Log2_2000Nits:
            return GetAcesShaperParameters(OutputDeviceTransformType::OutputDeviceTransformType_2000Nits);
        case ShaperPresetType::Log2_4000Nits:
            return GetAcesShaperParameters(OutputDeviceTransformType::OutputDeviceTransformType_4000Nits);
        case ShaperPresetType::Log2CustomRange:
            // Here the bounds stay in stops, since the shaper itself works in base-2 logarithms.
            return GetLog2ShaperParameters(customMinEv, customMaxEv);
        case ShaperPresetType::PqSmpteSt2084:
            // The perceptual quantizer curve already yields 0 to 1, so it needs no further scale
            // or bias.
            return ShaperParams{ ShaperType::PerceptualQuantizer, 0.0f, 1.0f };
        default:
            VQ_Error("DisplayMapperPass", false, "Invalid shaper preset type.");
            return ShaperParams{ ShaperType::Linear, 0.0f, 1.0f };
        }
    }

    void AcesDisplayMapperFeatureProcessor::GetDefaultDisplayMapperConfiguration(DisplayMapperConfigurationDescriptor& config)
    {
        // The defaults select the ACES operation without LDR grading; the table reference is
        // cleared too, so config no longer refers to a grading asset.
        config.m_operationType = DisplayMapperOperationType::Aces;
        config.m_ldrGradingLutEnabled = false;
        config.m_ldrColorGradingLut.Reset();
    }

    VQStd::vector<uint16_t> AcesDisplayMapperFeatureProcessor::BuildLutTexels(const LookupTableAsset& lookupTable)
    {
        // The interval count is the edge length of the cubic grid, so the table must hold at least
        // n³ triples of values.
        const size_t n = lookupTable.m_intervals.size();
        // The grid size comes from the file: N³ is compared without overflow (a product that wrapped around would
        // pass the check and have the walk below write far past the texels), and the image size must fit 32 bits.
        if (n == 0 || n > std::numeric_limits<uint32_t>::max() || n > lookupTable.m_values.size() / 3 / n / n)
        {
            return {};
        }
        // Past the check, 3n³ values are known to exist. With n = 2, 24 values give 24/3/2/2 = 2
        // and pass, while 23 give 1 after integer division and are turned down.
        const size_t texelCount = n * n * n;
        VQStd::vector<uint16_t> texels(texelCount * 4);
        for (size_t z = 0; z < n; ++z)
        {
            for (size_t y = 0; y < n; ++y)
            {
                for (size_t x = 0; x < n; ++x)
                {
                    // The two layouts run in opposite directions: in the asset z changes fastest,
                    // in the image x does. With n = 2, the point x = 1, y = 0, z = 0 is read from
                    // value 12 on and written from element 4 on. Using one index for both would
                    // swap the red and blue axes.
                    const size_t triple = ((x * n + y) * n + z) * 3;
                    uint16_t* texel = &texels[(x + y * n + z * n * n) * 4];
                    for (size_t channel = 0; channel < 3; ++channel)
                    {
                        // Integer values are scaled so that 4095 becomes 1.0; larger ones would
                        // exceed 1.0, as nothing is clamped.
                        texel[channel] = ToHalf(static_cast<float>(lookupTable.m_values[triple + channel]) / 4095.0f);
                    }
                    texel[3] = LutAlphaBits;
                }
            }
        }
        return texels;
    }

    void AcesDisplayMapperFeatureProcessor::Deactivate()
    {
        // Only the tables made by InitializeLutImage are dropped. The pool and the asset tables
        // stay, and the next request for a named table makes a new image.
        m_ownedLuts.clear();
    }

    void AcesDisplayMapperFeatureProcessor::Simulate(const SimulatePacket&)
    {
        // There is no per-frame simulation work; the body only opens a profiling scope.
        VQ_PROFILE_SCOPE(VqRender, "virtual void VQ::Render::AcesDisplayMapperFeatureProcessor::Simulate(const FeatureProcessor::SimulatePacket &)");
    }

    void AcesDisplayMapperFeatureProcessor::InitializeImagePool()
    {
        VQ::RHI::Ptr<VQ::RHI::ImagePool> pool(new VQ::RHI::ImagePool());
        pool->SetName(VQ::Name("DisplayMapperImagePool"));
        VQ::RHI::ImagePoolDescriptor descriptor;
        // All tables from InitializeLutImage share this budget of 1 MiB. Each holds LutSize³
        // texels of 8 bytes, so raising LutSize or the number of tables may call for a larger
        // budget.
        descriptor.m_budgetInBytes = 1024 * 1024;
        descriptor.m_bindFlags = VQ::RHI::ImageBindFlags::ShaderReadWrite;
        if (pool->Init(descriptor) != VQ::RHI::ResultCode::Success)
        {
            VQ_Error(Window, false, "Failed to initialize image pool.");
            return;
        }
        // The member is set only after Init succeeds. A non-null pool is thus an initialised one,
        // and after a failure the next request tries again.
        m_displayMapperImagePool = pool;
    }

    void AcesDisplayMapperFeatureProcessor::InitializeLutImage(const VQ::Name& lutName)
    {
        // The pool is made on first need. A second test is required because InitializeImagePool
        // reports failure only by leaving the member null.
        if (!m_displayMapperImagePool)
        {
            InitializeImagePool();
            if (!m_displayMapperImagePool)
            {
                return;
            }
        }
        DisplayMapperLut lut;
        lut.m_lutImage = new LutImageObject();
        lut.m_lutImage->SetName(lutName);
        VQ::RHI::ImageInitRequest request;
        request.m_image = lut.m_lutImage.get();
        // Shaders both write and read these tables, so the image is bound for both; the format
        // must match that of the view below.
        request.m_descriptor =
            VQ::RHI::ImageDescriptor::Create3D(VQ::RHI::ImageBindFlags::ShaderReadWrite, LutSize, LutSize, LutSize, VQ::RHI::Format::R16G16B16A16_FLOAT);
        // On failure the local image is let go and m_ownedLuts stays unchanged; callers notice by
        // looking the name up again.
        if (m_displayMapperImagePool->InitImage(request) != VQ::RHI::ResultCode::Success)
        {
            VQ_Error(Window, false, "Failed to initialize LUT image.");
            return;
        }
        lut.m_lutImageViewDescriptor = VQ::RHI::ImageViewDescriptor::Create(VQ::RHI::Format::R16G16B16A16_FLOAT, 0, 0);
        lut.m_lutImageView = lut.m_lutImage->GetImageView(lut.m_lutImageViewDescriptor);
        if (!lut.m_lutImageView)
        {
            VQ_Error(Window, false, "Failed to initialize LUT image view.");
            return;
        }
        lut.m_lutImageView->SetName(lutName);
        // Reached only with both image and view in place, so an entry in the map is always
        // complete.
        m_ownedLuts[lutName] = lut;
    }

    bool AcesDisplayMapperFeatureProcessor::CopyOwnedLut(DisplayMapperLut& displayMapperLut, const VQ::Name& lutName) const
    {
        // A miss leaves displayMapperLut untouched, which GetOwnedLut relies on when a table
        // cannot be made.
        auto found = m_ownedLuts.find(lutName);
        if (found == m_ownedLuts.end())
        {
            return false;
        }
        displayMapperLut = found->second;
        return true;
    }

    void AcesDisplayMapperFeatureProcessor::GetOwnedLut(DisplayMapperLut& displayMapperLut, const VQ::Name& lutName)
    {
        // Look up, create on a miss, then look up again: the second lookup doubles as the test of
        // whether creation worked. Later calls with the same name get the same image until
        // Deactivate.
        if (!CopyOwnedLut(displayMapperLut, lutName))
        {
            InitializeLutImage(lutName);
            // Nothing is handed back when the table could not be made: the caller keeps what it had.
            const bool made = CopyOwnedLut(displayMapperLut, lutName);
            VQ_Assert(made, "AcesDisplayMapperFeatureProcessor unable to create LUT %s", lutName.GetCStr());
        }
    }

    void AcesDisplayMapperFeatureProcessor::GetDisplayMapperLut(DisplayMapperLut& displayMapperLut)
    {
        // The ACES table lives in the same map under a fixed name, so GetOwnedLut called with that
        // name returns the same image.
        const VQ::Name lutName(AcesLutImageName);
        if (!CopyOwnedLut(displayMapperLut, lutName))
        {
            InitializeLutImage(lutName);
            const bool made = CopyOwnedLut(displayMapperLut, lutName);
            VQ_Assert(made, "AcesDisplayMapperFeatureProcessor unable to create ACES LUT image");
        }
    }

    void AcesDisplayMapperFeatureProcessor::GetLutFromAssetLocation(DisplayMapperAssetLut& displayMapperAssetLut, const VQStd::string& assetPath)
    {
        // A path that yields no valid id ends in the early return of GetLutFromAssetId, with the
        // caller's table unchanged.
        const VQ::Data::AssetId assetId = VQ::RPI::AssetUtils::GetAssetIdForProductPath(assetPath.c_str(), VQ::RPI::AssetUtils::TraceLevel::Error);
        GetLutFromAssetId(displayMapperAssetLut, assetId);
    }

    // Tries the cache of finished images, then the record of failures, and only then loads and
    // converts the asset. An invalid id or unreadable data leaves the output as it was, whereas a
    // failed image creation sets its image to null.
    void AcesDisplayMapperFeatureProcessor::GetLutFromAssetId(DisplayMapperAssetLut& displayMapperAssetLut, VQ::Data::AssetId assetId)
    {
        if (!assetId.IsValid())
        {
            return;
        }
        const VQStd::string key = assetId.ToString();
        // Once made, an image is served from here without loading the asset or converting its
        // texels again.
        if (auto found = m_assetLuts.find(key); found != m_assetLuts.end())
        {
            displayMapperAssetLut.m_lutStreamingImage = found->second.m_lutStreamingImage;
            return;
        }
        // Becomes true when the same data has failed before, and silences the error on a repeated
        // failure below.
        bool reported = false;
        if (auto failed = m_failedAssetLuts.find(key); failed != m_failedAssetLuts.end())
        {
            // Kept for good, one failure would leave the asset without its image for the processor's life. What kept
            // it from being made (no image system yet, a pool that refused) can go at any time, so the same data is
            // tried again on each use, but reported only once; once the asset is reloaded the new data is reported
            // anew.
            const bool reloaded = !VQ::Data::AssetManager::IsReady() ||
                VQ::Data::AssetManager::Instance().FindAsset(assetId, VQ::Data::AssetLoadBehavior::PreLoad).GetData() != failed->second.GetData();
            if (!reloaded)
            {
                // Without a streaming pool a retry cannot succeed, so the asset is not loaded and
                // converted in vain. The failure entry stays for the next call.
                auto* imageSystem = VQ::RPI::ImageSystemInterface::Get();
                if (!imageSystem || !imageSystem->GetSystemStreamingPool())
                {
                    displayMapperAssetLut.m_lutStreamingImage = {};
                    return;
                }
                reported = true;
            }
            // The entry is removed before the new attempt and added again if image creation fails,
            // then with the asset just loaded.
            m_failedAssetLuts.erase(failed);
        }

        // The loader is kept quiet because a failure is reported just below with this class's own
        // message.
        VQ::Data::Asset<VQ::RPI::AnyAsset> asset =
            VQ::RPI::AssetUtils::LoadAssetById<VQ::RPI::AnyAsset>(assetId, VQ::RPI::AssetUtils::TraceLevel::None);
        const LookupTableAsset* lookupTable = asset ? VQ::RPI::GetDataFromAnyAsset<LookupTableAsset>(asset) : nullptr;
        if (!lookupTable)
        {
            VQ_Error(Window, false, "Unable to read LUT from asset.");
            return;
        }
        // Narrowing to 32 bits comes before the range check, but n sets the image size only after
        // BuildLutTexels has turned down larger counts.
        const uint32_t n = static_cast<uint32_t>(lookupTable->m_intervals.size());
        if (n == 0)
        {
            VQ_Error(Window, false, "Lut asset has invalid size.");
            return;
        }
        const VQStd::vector<uint16_t> texels = BuildLutTexels(*lookupTable);
        if (texels.empty())
        {
            // Fewer values than grid points: nothing to build from, and nothing cached, as for an unreadable table.
            VQ_Error(Window, false, "Unable to read LUT from asset.");
            return;
        }

        DisplayMapperAssetLut lut;
        // Either the image system or its pool may be absent; the image then stays null and is
        // handled as a failed creation.
        auto* imageSystem = VQ::RPI::ImageSystemInterface::Get();
        if (imageSystem && imageSystem->GetSystemStreamingPool())
        {
            // The size is given in bytes: four 16-bit channels per texel, so n = 32 means 32768 ×
            // 8 = 262144 bytes.
            lut.m_lutStreamingImage = VQ::RPI::StreamingImage::CreateFromCpuData(*imageSystem->GetSystemStreamingPool(),
                VQ::RHI::ImageDimension::Image3D, VQ::RHI::Size(n, n, n), VQ::RHI::Format::R16G16B16A16_FLOAT, texels.data(),
                texels.size() * sizeof(uint16_t), VQ::Uuid::CreateRandom());
        }
        if (!lut.m_lutStreamingImage)
        {
            // The condition is true on a repeated failure with the same data, which keeps the
            // message from appearing on every use.
            VQ_Error(Window, reported, "Failed to initialize the lut assetId %s.", key.c_str());
            // Keeping the asset keeps its data pointer for comparison with the asset manager's
            // current one; a difference means the asset was reloaded.
            m_failedAssetLuts[key] = asset;
        }
        else
        {
            m_assetLuts[key] = lut;
        }
        // Runs for success and failure alike, so after a failed creation the caller holds a null
        // image instead of an older one.
        displayMapperAssetLut.m_lutStreamingImage = lut.m_lutStreamingImage;
    }

    void AcesDisplayMapperFeatureProcessor::RegisterDisplayMapperConfiguration(const DisplayMapperConfigurationDescriptor& config)
    {
        // Keeps its own copy and replaces any earlier registration; there is one configuration,
        // not a stack of them.
        m_displayMapperConfiguration = config;
    }

    void AcesDisplayMapperFeatureProcessor::UnregisterDisplayMapperConfiguration()
    {
        m_displayMapperConfiguration.reset();
    }

    const DisplayMapperConfigurationDescriptor* AcesDisplayMapperFeatureProcessor::GetDisplayMapperConfiguration()
    {
        // The pointer leads into the member itself and is null when nothing is registered. Don't
        // hold it across UnregisterDisplayMapperConfiguration, which destroys the object; a new
        // registration changes what it shows.
        return m_displayMapperConfiguration ? &*m_displayMapperConfiguration : nullptr;
    }
} // namespace VQ::Render
