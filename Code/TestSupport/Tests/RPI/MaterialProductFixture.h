#pragma once
// The product asset world of the material product tests: the shader option
// classes a material type stores, and both material products with their
// handlers.

#include <Tests/RPI/MaterialProductSetup.h>
#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

namespace RpiTest
{
    class MaterialProductTest : public ProductAssetTest
    {
    protected:
        void SetUp() override
        {
            ProductAssetTest::SetUp();
            ShaderVariantId::Reflect(Context());
            ShaderOptionGroupLayout::Reflect(Context());
            ReflectMaterialProducts(Context());
        }
    };
} // namespace RpiTest
