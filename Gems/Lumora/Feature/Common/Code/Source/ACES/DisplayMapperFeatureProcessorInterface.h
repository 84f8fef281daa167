#pragma once
// The display-mapper service of a scene: the lookup-table images that
// display-mapper passes render the output transform into or read colour
// grading from, and the display-mapper configuration a host registers for
// those passes to apply.

#include <ACES/DisplayMapperConfigurationDescriptor.h>
#include <ACES/LookupTableAsset.h>

#include <Lumora/RPI.Public/FeatureProcessor.h>
#include <Lumora/RPI.Public/Image/StreamingImage.h>

#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>

namespace VQ::Render
{
    //! A lookup-table image the display mapper made for passes to fill, with its view.
    struct DisplayMapperLut
    {
        VQ::RHI::Ptr<VQ::RHI::Image> m_lutImage;
        VQ::RHI::Ptr<VQ::RHI::ImageView> m_lutImageView;
        VQ::RHI::ImageViewDescriptor m_lutImageViewDescriptor;
    };

    //! A lookup-table image built from a lookup-table asset.
    struct DisplayMapperAssetLut
    {
        VQ::Data::Instance<VQ::RPI::StreamingImage> m_lutStreamingImage;
    };

    class DisplayMapperFeatureProcessorInterface : public VQ::RPI::FeatureProcessor
    {
    public:
        VQ_RTTI(DisplayMapperFeatureProcessorInterface, "{FA57793A-1C7B-4B44-88C4-02AA431C468F}", VQ::RPI::FeatureProcessor)

        //! The image made under the name, made on first request.
        virtual void GetOwnedLut(DisplayMapperLut& displayMapperLut, const VQ::Name& lutName) = 0;
        //! The owned image of the ACES transform ("AcesLutImage").
        virtual void GetDisplayMapperLut(DisplayMapperLut& displayMapperLut) = 0;
        //! The image of the asset at the product path; untouched when the path names no asset.
        virtual void GetLutFromAssetLocation(DisplayMapperAssetLut& displayMapperAssetLut, const VQStd::string& assetPath) = 0;
        //! The image of the asset, built on first request; untouched for a null id or an unreadable table.
        virtual void GetLutFromAssetId(DisplayMapperAssetLut& displayMapperAssetLut, VQ::Data::AssetId assetId) = 0;
        virtual void RegisterDisplayMapperConfiguration(const DisplayMapperConfigurationDescriptor& config) = 0;
        virtual void UnregisterDisplayMapperConfiguration() = 0;
        //! Null when none is registered.
        virtual const DisplayMapperConfigurationDescriptor* GetDisplayMapperConfiguration() = 0;
    };
} // namespace VQ::Render
