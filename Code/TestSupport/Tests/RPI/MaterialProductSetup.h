#pragma once
// The material products as every material test needs them: their classes
// known to a serialize context and their handlers registered with the asset
// manager, which hands built products back to them when the last reference
// goes. The context must already know the shader option classes a material
// type stores (shader variant ids and option group layouts).

#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAssetCreator.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <initializer_list>

namespace RpiTest
{
    //! Reflects the material type product and what it holds, and registers its handler.
    inline void ReflectMaterialTypeProduct(VQ::SerializeContext* context)
    {
        using namespace VQ::RPI;
        MaterialPropertyDescriptor::Reflect(context);
        MaterialPropertiesLayout::Reflect(context);
        MaterialPropertyValue::Reflect(context);
        MaterialFunctor::Reflect(context);
        MaterialTypeAsset::Reflect(context);
        VQ::Data::AssetManager::Instance().RegisterHandler(new MaterialTypeAssetHandler(), MaterialTypeAsset::RTTI_Type());
    }

    //! The material type product and the material product, each with its handler.
    inline void ReflectMaterialProducts(VQ::SerializeContext* context)
    {
        using namespace VQ::RPI;
        ReflectMaterialTypeProduct(context);
        MaterialAsset::Reflect(context);
        VQ::Data::AssetManager::Instance().RegisterHandler(new MaterialAssetHandler(), MaterialAsset::RTTI_Type());
    }

    //! Begins the properties "f" (float, 0.5), "e" (enum Low/High, High), "img" (image), then one image property per
    //! name in `moreImages`, then "c" (colour), in that order, so that their indices are the same in every test.
    inline void AddBasicMaterialProperties(VQ::RPI::MaterialTypeAssetCreator& creator, std::initializer_list<const char*> moreImages = {})
    {
        using namespace VQ::RPI;
        creator.BeginMaterialProperty(VQ::Name("f"), MaterialPropertyDataType::Float);
        creator.EndMaterialProperty();
        creator.BeginMaterialProperty(VQ::Name("e"), MaterialPropertyDataType::Enum);
        creator.SetMaterialPropertyEnumNames({ "Low", "High" });
        creator.EndMaterialProperty();
        creator.BeginMaterialProperty(VQ::Name("img"), MaterialPropertyDataType::Image);
        creator.EndMaterialProperty();
        for (const char* image : moreImages)
        {
            creator.BeginMaterialProperty(VQ::Name(image), MaterialPropertyDataType::Image);
            creator.EndMaterialProperty();
        }
        creator.BeginMaterialProperty(VQ::Name("c"), MaterialPropertyDataType::Color);
        creator.EndMaterialProperty();
        creator.SetPropertyValue(VQ::Name("f"), MaterialPropertyValue(0.5f));
        creator.SetPropertyValue(VQ::Name("e"), MaterialPropertyValue(1u));
    }
} // namespace RpiTest
