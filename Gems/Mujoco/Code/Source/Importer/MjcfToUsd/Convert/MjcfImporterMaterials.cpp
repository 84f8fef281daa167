/*
 * Gives a prim its look: picks a named MJCF material or a plain rgba, writes a preview surface
 * material for it and binds the two. Geoms and sites both come through addLook, which decides what
 * to show; addMaterial then defines the material in a scope beside the prim and fills a table of
 * shader inputs. Images the material names are written or copied into the materials folder under
 * modelFolder on the way. Scopes, name counters and copy names live in m_conversion and carry over
 * from call to call. The prim needs its group attribute beforehand, since that can hide it.
 */
#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/Common/MjcfFileCopy.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdStringAttribute.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <Common/Convert/Material/MaterialConvertUtil.h>
#include <VqCore/Debug/Report.h>

#include <pxr/base/tf/stringUtils.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdint>

namespace mujoco
{
    namespace
    {
        // Model files may spell paths with backslashes, which are no separators outside Windows:
        // "tex\wood.png" would there be one file name with no folder. The text becomes
        // "tex/wood.png".
        std::string ForwardSlashes(std::string text)
        {
            std::replace(text.begin(), text.end(), '\\', '/');
            return text;
        }

        //! The name a texture copy gets: the stem through the prim name rule and an
        //! extension of letters and digits only, so that no model can name a file
        //! outside the materials folder.
        std::string CopyName(const std::filesystem::path& file)
        {
            std::string extension = file.extension().string();
            // The check starts behind the dot, and at the very beginning for an empty extension,
            // where a step forward would pass the end. So ".png" is kept, while ".p-g" is dropped
            // and leaves the bare stem. The unsigned char matters because isalnum is undefined for
            // negative values.
            const bool plain = std::all_of(extension.begin() + (extension.empty() ? 0 : 1), extension.end(),
                                           [](unsigned char c) { return std::isalnum(c) != 0; });
            return makeValidUsdName(file.stem().string()) + (plain ? extension : std::string());
        }

        // A template because colour and scalar inputs are of different types. It leaves
        // input.value alone and stores the path as given, even an empty one. Repeat wrapping tiles
        // the image where texture coordinates leave the range 0 to 1.
        template<class Input>
        void SetTexture(Input& input, const std::string& path, const char* channel)
        {
            static const pxr::TfToken repeat("repeat");
            input.texture.file.value = path;
            input.texture.outputChannel = channel;
            input.texture.wrapS.value = repeat;
            input.texture.wrapT.value = repeat;
        }
    } // namespace

    // The value type name and the type held by the VtValue have to agree: String goes with
    // std::string.
    void setStringAttribute(const pxr::UsdPrim& prim, const std::string& name, const std::string& text)
    {
        setCustomAttribute(prim, name, pxr::SdfValueTypeNames->String, pxr::VtValue(text));
    }

    // The folder sits beside the stage file and bears the model's name: /out/robot.usda with the
    // model name "robot" gives /out/robot. An expired stage or one held only in memory has no
    // file, and the empty path returned then tells addMaterial to write no textures.
    std::filesystem::path MJCFImporter::modelFolder() const
    {
        const pxr::UsdStageRefPtr mainStage = m_stage.lock();
        const std::string stageFile = mainStage ? mainStage->GetRootLayer()->GetRealPath() : std::string();
        return stageFile.empty() ? std::filesystem::path() : std::filesystem::path(stageFile).parent_path() / validUtf8FileName(m_config.model_name);
    }

    void MJCFImporter::addGeomMaterial(const pxr::UsdStageWeakPtr& usdStage, const pxr::UsdPrim& prim, const MJCFGeom& geom)
    {
        addLook(usdStage, prim, geom.material, geom.rgba);
    }

    // A material name takes precedence over the rgba alone. Without a name, the rgba is turned
    // into a material unless it is the plain grey that stands for no look.
    void MJCFImporter::addLook(const pxr::UsdStageWeakPtr& usdStage, const pxr::UsdPrim& prim, const std::string& materialName,
                               const std::array<float, 4>& rgba)
    {
        if (!materialName.empty())
        {
            const auto found = model().materials.find(materialName);
            if (found == model().materials.end())
            {
                // A name the model does not define leaves the prim unbound; its rgba is not used
                // as a substitute.
                return;
            }
            // MuJoCo shows an element in its own rgba, wherever its material
            // comes from, unless that rgba is the default grey.
            constexpr std::array<float, 4> DefaultRgba{ 0.5f, 0.5f, 0.5f, 1.0f };
            // Exact comparison works here because 0.5 and 1 have exact float values. An element
            // that spells out the default itself cannot be told from one that leaves it out, and
            // both show the material's own colour.
            if (rgba == DefaultRgba)
            {
                addMaterial(usdStage, prim, &found->second, nullptr, false);
            }
            else
            {
                // The override goes into a copy, because other elements may use the same record in
                // the model. The copy keeps the name, so its prim is numbered along with the
                // others of that material.
                MJCFMaterial own = found->second;
                own.rgba = rgba;
                addMaterial(usdStage, prim, &own, nullptr, false);
            }
            return;
        }
        // MJCF's plain grey stands for no look of its own.
        const auto isGrey = [](float channel) { return std::fabs(channel - 0.2f) < 1e-9f; };
        // One channel off is enough for a look: 0.2 0.2 0.2 gets none, 0.2 0.2 0.3 gets a
        // material.
        if (!(isGrey(rgba[0]) && isGrey(rgba[1]) && isGrey(rgba[2])))
        {
            addMaterial(usdStage, prim, nullptr, &rgba, true);
        }
    }

    // The flag useColor selects which pointer is read, and the other may be null. If the selected
    // one is null too, the table keeps its defaults and a material is still made and bound. Each
    // call defines a new material, even for a record used before.
    void MJCFImporter::addMaterial(const pxr::UsdStageWeakPtr& usdStage, const pxr::UsdPrim& prim, const MJCFMaterial* material,
                                   const std::array<float, 4>* color, bool useColor)
    {
        const pxr::UsdStageRefPtr stageRef = usdStage.lock();
        if (!stageRef || !prim.IsValid())
        {
            return;
        }
        // Texture paths are written relative to this folder, so that the stage and its model
        // folder can be moved together.
        const std::filesystem::path textureBase = std::filesystem::path(stageRef->GetRootLayer()->GetRealPath()).parent_path();

        const pxr::SdfPath parent = prim.GetPath().GetParentPath();
        // Prims with the same parent share one scope. Its path has to be remembered, since asking
        // for a unique path again would find Looks taken and open a second scope.
        auto [scopeEntry, newScope] = m_conversion.materialScopes.try_emplace(parent);
        MJCFConversionState::MaterialScope& scope = scopeEntry->second;
        if (newScope)
        {
            // MJCF names are free: an element of the model may itself be called
            // Looks, and keeps its prim; the scope then takes the next free name.
            scope.path = getUniquePrimPath(stageRef, parent.AppendChild(pxr::TfToken("Looks")));
            stageRef->DefinePrim(scope.path, pxr::TfToken("Scope"));
        }
        const pxr::SdfPath& looks = scope.path;
        const MJCFMaterial* record = useColor ? nullptr : material;
        const std::string base = "material_" + makeValidUsdName(record ? record->name : std::string("rgba"));
        // A reference, so the increments below are kept for the next call. For the base
        // "material_red" the first call uses that name and leaves 1, the second uses
        // "material_red_1" and leaves 2.
        int& number = scope.nextNumber[base];
        std::string name = pxr::TfMakeValidIdentifier(number == 0 ? base : base + "_" + std::to_string(number));
        // The counter knows only the names handed out here; the stage itself is asked as well, in
        // case another prim already holds the name.
        while (stageRef->GetPrimAtPath(looks.AppendChild(pxr::TfToken(name))).IsValid())
        {
            ++number;
            name = pxr::TfMakeValidIdentifier(base + "_" + std::to_string(number));
        }
        ++number;
        const pxr::UsdShadeMaterial shadeMaterial = pxr::UsdShadeMaterial::Define(stageRef, looks.AppendChild(pxr::TfToken(name)));
        UsdImport::PreviewSurfaceInputTable table;

        std::int32_t group = 0;
        const pxr::UsdAttribute groupAttribute = prim.GetAttribute(pxr::TfToken("group"));
        // A missing attribute, or one whose value cannot be read as an int, counts as group 0,
        // which is visible.
        if (groupAttribute.IsValid() && !groupAttribute.Get(&group))
        {
            group = 0;
        }

        // Returns the path the stage should name and, as a side effect, puts the image there. The
        // result is empty when the texture is unknown, has neither file, recipe nor faces, or when
        // the stage has no folder.
        const auto texturePath = [&](const std::string& textureName) -> std::string {
            const auto found = model().textures.find(textureName);
            const std::filesystem::path folder = modelFolder();
            const bool baked = found != model().textures.end() && found->second.builtin.has_value();
            const bool stacked = found != model().textures.end() && found->second.faces.has_value();
            if (found == model().textures.end() || (found->second.file.empty() && !baked && !stacked) || folder.empty())
            {
                return std::string();
            }
            const std::filesystem::path materialsFolder = folder / "materials";
            // A recipe wins over faces when a texture has both. The prefix and line break in the
            // key keep these images apart from builtin ones of the same texture name and from
            // plain source paths.
            if (stacked && !baked)
            {
                // The faces' image has no source file of its own (a grid image is
                // cut, not copied): its name stands for it among the copies.
                const std::filesystem::path copy =
                    materialsFolder / m_conversion.textureCopyNames.nameFor("cube faces\n" + textureName, CopyName(textureName + ".png"));
                std::error_code ignored;
                std::filesystem::create_directories(materialsFolder, ignored);
                // Several materials may use one texture; the image is written for the first and
                // found by the rest.
                if (!std::filesystem::exists(copy, ignored))
                {
                    writeCubeTextureFacesPng(*found->second.faces, textureName, copy);
                }
                // With the stage in /out, a copy at /out/robot/materials/sky.png becomes
                // "robot/materials/sky.png".
                return ForwardSlashes(copy.lexically_relative(textureBase).string());
            }
            if (baked)
            {
                // A baked texture has no source file: its name stands for it among the copies.
                const std::filesystem::path copy =
                    materialsFolder / m_conversion.textureCopyNames.nameFor("builtin texture\n" + textureName, CopyName(textureName + ".png"));
                std::error_code ignored;
                std::filesystem::create_directories(materialsFolder, ignored);
                if (!std::filesystem::exists(copy, ignored))
                {
                    const BuiltinTexture& recipe = *found->second.builtin;
                    // Cleared first, so that a failure below does not report the reason of some
                    // earlier, unrelated call.
                    errno = 0;
                    bool written = false;
                    // An empty answer means the whole recipe can be drawn here. Otherwise the
                    // pixels have to come from MuJoCo's own compile.
                    if (const std::string unbaked = unbakedPart(recipe); unbaked.empty())
                    {
                        written = writeBuiltinTexturePng(recipe, copy);
                    }
                    else if (const CompiledTexture* compiled = m_config.compiled_texture ? m_config.compiled_texture(textureName) : nullptr)
                    {
                        // The hook that createAssetFromMJCF installs waits for MuJoCo's verdict,
                        // so reaching this point can hold up the conversion until the compile
                        // ends.
                        written = writeTexturePixelsPng(compiled->pixels.data(), compiled->width, compiled->height, compiled->channels, copy);
                    }
                    else
                    {
                        VQ_Warning("Mujoco Import", false, "The texture '%s' is not bound: MuJoCo's compile gave no pixels for its %s",
                                   textureName.c_str(), unbaked.c_str());
                        // Missing pixels cost only this picture and the import goes on, whereas an
                        // image that cannot be written ends it with an exception.
                        return std::string();
                    }
                    if (!written)
                    {
                        // The writers leave the system's reason in errno.
                        const int reason = errno;
                        throw MJCFError(std::string(), 0, "cannot write the texture '" + textureName + "' to " + copy.string() +
                                                              (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()));
                    }
                }
                return ForwardSlashes(copy.lexically_relative(textureBase).string());
            }
            // Slashes are unified before the path serves as key and as source, so both spellings
            // of one file share a single copy.
            const std::filesystem::path source = ForwardSlashes(found->second.file);
            // Textures of one file name from different folders each keep a copy of their own.
            const std::filesystem::path copy = materialsFolder / m_conversion.textureCopyNames.nameFor(source.string(), CopyName(source));
            std::error_code code;
            std::filesystem::create_directories(materialsFolder, code);
            // An existing copy is kept; a missing source (MuJoCo refuses such a
            // model) still names where its copy belongs. A copy that fails would
            // leave the material naming a file that is not there.
            std::string failure;
            if (std::filesystem::exists(source, code) && !std::filesystem::exists(copy, code) && !copyFileWhole(source, copy, false, failure))
            {
                throw MJCFError(std::string(), 0, failure);
            }
            return ForwardSlashes(copy.lexically_relative(textureBase).string());
        };

        // Tested before colour and material, so a helper stays hidden whatever look it names, and
        // none of its textures are copied. It still gets a material, since the zero opacity is
        // what hides it.
        if (group >= 3)
        {
            // Groups 3 and up hold helper geometry that is not meant to be seen.
            table.opacity.value = 0.0f;
        }
        else if (useColor)
        {
            if (color)
            {
                table.diffuseColor.value = pxr::GfVec3f((*color)[0], (*color)[1], (*color)[2]);
                // Models hide helper geometry with an alpha of 0; drawn opaque
                // it would cover what the model shows.
                table.opacity.value = (*color)[3];
            }
        }
        else if (record)
        {
            const MJCFMaterial& m = *record;
            // The first colour source present wins: the rgba layer, the rgb layer, the plain
            // texture, then the rgba numbers. Only the rgba layer supplies opacity from its image
            // as well.
            if (!m.layerRgba.empty())
            {
                const std::string path = texturePath(m.layerRgba);
                SetTexture(table.diffuseColor, path, "rgb");
                SetTexture(table.opacity, path, "a");
            }
            else if (!m.layerRgb.empty())
            {
                SetTexture(table.diffuseColor, texturePath(m.layerRgb), "rgb");
            }
            else if (!m.texture.empty())
            {
                SetTexture(table.diffuseColor, texturePath(m.texture), "rgb");
            }
            else
            {
                table.diffuseColor.value = pxr::GfVec3f(m.rgba[0], m.rgba[1], m.rgba[2]);
                table.opacity.value = m.rgba[3];
            }
            // Placed after the colour, so that a separate opacity image replaces the alpha channel
            // taken from the rgba layer.
            if (!m.layerOpacity.empty())
            {
                SetTexture(table.opacity, texturePath(m.layerOpacity), "r");
            }
            if (!m.layerEmissive.empty())
            {
                SetTexture(table.emissiveColor, texturePath(m.layerEmissive), "r");
            }
            else
            {
                // MJCF gives emission as one number, spread evenly over the channels: 0.5 becomes
                // (0.5, 0.5, 0.5).
                table.emissiveColor.value = pxr::GfVec3f(m.emission, m.emission, m.emission);
            }
            if (!m.layerNormal.empty())
            {
                SetTexture(table.normal, texturePath(m.layerNormal), "rgb");
            }
            // One image carries three inputs: occlusion in red, roughness in green, metallic in
            // blue. When it is present, the single layers and the metallic and roughness numbers
            // are not consulted.
            if (!m.layerOrm.empty())
            {
                const std::string path = texturePath(m.layerOrm);
                SetTexture(table.occlusion, path, "r");
                SetTexture(table.roughness, path, "g");
                SetTexture(table.metallic, path, "b");
            }
            else
            {
                if (!m.layerMetallic.empty())
                {
                    SetTexture(table.metallic, texturePath(m.layerMetallic), "r");
                }
                else if (std::fabs(m.metallic) >= 1e-06f)
                {
                    // A value of practically zero leaves the table's default untouched.
                    table.metallic.value = m.metallic;
                }
                if (!m.layerRoughness.empty())
                {
                    SetTexture(table.roughness, texturePath(m.layerRoughness), "r");
                }
                else
                {
                    table.roughness.value = m.roughness;
                }
                // Occlusion has no number to fall back on, so without an image the default stays.
                if (!m.layerOcclusion.empty())
                {
                    SetTexture(table.occlusion, texturePath(m.layerOcclusion), "r");
                }
            }
        }

        UsdImport::CreatePreviewSurfaceShader(table, shadeMaterial);
        if (shadeMaterial.GetPrim().IsValid())
        {
            // The binding goes on the prim itself, and the API schema is applied first because USD
            // expects it on prims that carry a binding.
            pxr::UsdShadeMaterialBindingAPI::Apply(prim).Bind(shadeMaterial);
        }
    }
} // namespace mujoco
