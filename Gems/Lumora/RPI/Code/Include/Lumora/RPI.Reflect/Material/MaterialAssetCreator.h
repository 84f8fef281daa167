#pragma once
// Builds one material asset in memory: Begin with the material type, record
// the source's version and values by name in any order, then End. Every
// resolution (names, enum names, image paths, version updates) happens in End
// through the asset's Finalize, and every message it gives is counted under
// "MaterialAsset": unknown names and enum names are warnings, values that do
// not fit and failed version updates are errors.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/Image/ImageAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>

namespace VQ::RPI
{
    class MaterialAssetCreator : public AssetCreator<MaterialAsset>
    {
    public:
        //! Builders count their own findings about the values they hand over with the creator's.
        using AssetCreator<MaterialAsset>::ReportWarning;

        //! A material type without data is an error: the build then refuses every later step.
        void Begin(const VQ::Data::AssetId& assetId, const VQ::Data::Asset<MaterialTypeAsset>& materialType);
        void SetMaterialTypeVersion(uint32_t version);

        //! A later value for the same name replaces the earlier one and moves it to the end.
        void SetPropertyValue(const VQ::Name& name, const MaterialPropertyValue& value);
        void SetPropertyValue(const VQ::Name& name, const VQ::Data::Asset<ImageAsset>& imageAsset);
        void SetPropertyValue(const VQ::Name& name, const VQ::Data::Asset<StreamingImageAsset>& imageAsset);
        void SetPropertyValue(const VQ::Name& name, const VQ::Data::Asset<AttachmentImageAsset>& imageAsset);

        //! False, and `result` untouched, when the build failed.
        bool End(VQ::Data::Asset<MaterialAsset>& result);
    };
} // namespace VQ::RPI
