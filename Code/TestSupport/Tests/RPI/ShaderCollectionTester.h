#pragma once
// Fills shader collections for the renderer pipeline's test programs the way
// the material type asset creator does, but with each item's owned options
// chosen one by one, so inconsistent ownership can be set up as well.

#include <Lumora/RPI.Reflect/Material/ShaderCollection.h>

#include <initializer_list>

namespace VQ::RPI
{
    struct ShaderCollectionTester
    {
        //! Appends an item of the shader under the tag, owning the named options it has.
        static ShaderCollection::Item& Add(ShaderCollection& collection, const VQ::Data::Asset<ShaderAsset>& shader, const char* tag,
            std::initializer_list<const char*> ownedOptions = {})
        {
            collection.m_shaderItems.emplace_back(shader, VQ::Name(tag), ShaderCollection::Item::DrawItemType::Raster);
            collection.m_shaderTagIndexMap.Insert(VQ::Name(tag), ShaderCollection::TagIndex(static_cast<unsigned int>(collection.size() - 1)));
            ShaderCollection::Item& item = collection.m_shaderItems.back();
            for (const char* option : ownedOptions)
            {
                const ShaderOptionIndex index = item.GetShaderOptionGroup()->FindShaderOptionIndex(VQ::Name(option));
                if (index.IsValid())
                {
                    item.m_materialOwnedShaderOptions.insert(index);
                }
            }
            return item;
        }

        //! Lists the tag at a position of the caller's choice, as a stored collection may, with or without an item there.
        static void MapTag(ShaderCollection& collection, const char* tag, unsigned int position)
        {
            collection.m_shaderTagIndexMap.Insert(VQ::Name(tag), ShaderCollection::TagIndex(position));
        }
    };
} // namespace VQ::RPI
