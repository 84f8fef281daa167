#pragma once
// The preview-surface material writer. A caller builds a PreviewSurfaceInputTable
// (every entry at its default), changes the entries its material sets (values,
// texture files, output channels, wrap modes) and hands it with a material prim
// to CreatePreviewSurfaceShader, which writes the shading network below that
// prim. Only what differs from the defaults is authored, so an untouched table
// yields a bare PBRShader.

#include <pxr/base/gf/vec.h>
#include <pxr/base/tf/token.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usdShade/material.h>

#include <string>

namespace UsdImport
{
    //! One shader input: its name (without "inputs:"), value type, default and value.
    template <class T>
    struct ShaderInput
    {
        ShaderInput(const char* inputName, const pxr::SdfValueTypeName& type, const T& defaultValue)
            : name(inputName)
            , valueType(type)
            , defaultValue(defaultValue)
            , value(defaultValue)
        {
        }

        pxr::TfToken name;
        pxr::SdfValueTypeName valueType;
        T defaultValue;
        T value;
    };

    //! The inputs of one UsdUVTexture reader and the reader output that drives
    //! the shader input ("rgb", "r", "g", "b" or "a"; empty picks by value type).
    //! The "st" entry is never written as a value: it is always connected.
    struct UvTextureInputs
    {
        UvTextureInputs();

        ShaderInput<std::string> file;
        ShaderInput<pxr::GfVec2f> st;
        ShaderInput<pxr::TfToken> wrapS;
        ShaderInput<pxr::TfToken> wrapT;
        ShaderInput<pxr::GfVec4f> fallback;
        ShaderInput<pxr::GfVec4f> scale;
        ShaderInput<pxr::GfVec4f> bias;
        ShaderInput<pxr::TfToken> sourceColorSpace;
        std::string outputChannel;
    };

    //! An input that a texture may drive; it is textured when texture.file.value is not empty.
    template <class T>
    struct TexturedShaderInput : ShaderInput<T>
    {
        using ShaderInput<T>::ShaderInput;

        bool IsTextured() const { return !texture.file.value.empty(); }

        UvTextureInputs texture;
    };

    //! The inputs of the material's one UsdTransform2d node, shared by all its textures.
    struct Transform2dInputs
    {
        Transform2dInputs();

        ShaderInput<float> rotation;
        ShaderInput<pxr::GfVec2f> scale;
        ShaderInput<pxr::GfVec2f> translation;
    };

    //! The fifteen UsdPreviewSurface inputs in their order, then the texture transform.
    struct PreviewSurfaceInputTable
    {
        //! Every entry at its default (a copy of one table made once).
        PreviewSurfaceInputTable();

        TexturedShaderInput<pxr::GfVec3f> diffuseColor;
        TexturedShaderInput<pxr::GfVec3f> emissiveColor;
        ShaderInput<int> useSpecularWorkflow;
        TexturedShaderInput<pxr::GfVec3f> specularColor;
        TexturedShaderInput<float> metallic;
        TexturedShaderInput<float> roughness;
        TexturedShaderInput<float> clearcoat;
        TexturedShaderInput<float> clearcoatRoughness;
        TexturedShaderInput<float> opacity;
        ShaderInput<pxr::TfToken> opacityMode;
        TexturedShaderInput<float> opacityThreshold;
        TexturedShaderInput<float> ior;
        TexturedShaderInput<pxr::GfVec3f> normal;
        TexturedShaderInput<float> displacement;
        TexturedShaderInput<float> occlusion;
        Transform2dInputs transform2d;

    private:
        struct Defaults
        {
        };
        explicit PreviewSurfaceInputTable(Defaults);
    };

    //! Writes PBRShader (and, when needed, stReader, Transform2d and one
    //! <input>Texture reader per textured input) below the material and connects
    //! the material's surface output to it. A textured normal gets its reader's
    //! scale and bias set to (2, 2, 2, 1) and (-1, -1, -1, 0) in the table.
    void CreatePreviewSurfaceShader(PreviewSurfaceInputTable& table, const pxr::UsdShadeMaterial& material);
} // namespace UsdImport
