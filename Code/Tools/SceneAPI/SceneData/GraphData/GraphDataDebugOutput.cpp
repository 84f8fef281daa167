// How each graph data class describes itself to the debug sink, in one place so
// that the descriptions of all the classes can be read side by side. Bulk lists
// are written as count-and-hash summaries; the records the lists hold join the
// sink's hashing through a DebugHash of their own, in their own namespace.

#include <SceneData/GraphData/BoneData.h>
#include <SceneData/GraphData/CustomPropertyData.h>
#include <SceneData/GraphData/MaterialData.h>
#include <SceneData/GraphData/MeshData.h>
#include <SceneData/GraphData/MeshVertexBitangentData.h>
#include <SceneData/GraphData/MeshVertexColorData.h>
#include <SceneData/GraphData/MeshVertexTangentData.h>
#include <SceneData/GraphData/MeshVertexUVData.h>
#include <SceneData/GraphData/SkinWeightData.h>
#include <SceneData/GraphData/TransformData.h>

#include <SceneCore/Utilities/DebugOutput.h>

#include <iterator>
#include <typeinfo>

namespace VQ::SceneAPI::DataTypes
{
    using Utilities::CombineHash;

    // The face's own hash, the one scripts use, already combines its corners this way.
    VQ::u64 DebugHash(const IMeshData::Face& face)
    {
        // Reuses the std::hash specialization, so the debug summary and other users of that hash
        // cannot drift apart.
        return std::hash<IMeshData::Face>()(face);
    }

    // Folds the channels in a fixed order, red, green, blue, alpha, starting from 0. Changing the
    // order or the seed can change the summary of an unchanged color list.
    VQ::u64 DebugHash(const Color& color)
    {
        using Utilities::DebugHash;
        // The using declaration above is needed: inside this function the name DebugHash would
        // otherwise find the record overloads of this namespace, not those for plain floats.
        VQ::u64 seed = CombineHash(CombineHash(0, DebugHash(color.red)), DebugHash(color.green));
        return CombineHash(CombineHash(seed, DebugHash(color.blue)), DebugHash(color.alpha));
    }

    VQ::u64 DebugHash(const ISkinWeightData::Link& link)
    {
        using Utilities::DebugHash;
        // The bone id is cast so that it is hashed as a signed 32-bit number, whatever integer
        // type the link stores it in. The weight follows, so links to the same bone with different
        // weights are told apart.
        return CombineHash(CombineHash(0, DebugHash(static_cast<VQ::s32>(link.boneId))), DebugHash(link.weight));
    }
} // namespace VQ::SceneAPI::DataTypes

namespace VQ::SceneData::GraphData
{
    using VQ::SceneAPI::Utilities::DebugOutput;

    // The names given to Write label the values in the output, so renaming one changes the
    // description even when the mesh is the same.
    void MeshData::GetDebugOutput(DebugOutput& output) const
    {
        output.Write("Positions", m_positions);
        output.Write("Normals", m_normals);
        output.Write("FaceList", m_faceList);
        output.Write("FaceMaterialIds", m_faceMaterialIds);
    }

    void MeshVertexTangentData::GetDebugOutput(DebugOutput& output) const
    {
        output.Write("Tangents", m_tangents);
        // The enum is written as its number, so renumbering the generation methods changes this
        // output.
        output.Write("GenerationMethod", static_cast<VQ::s64>(m_generationMethod));
        output.Write("SetIndex", static_cast<VQ::u64>(m_tangentSetIndex));
    }

    void MeshVertexBitangentData::GetDebugOutput(DebugOutput& output) const
    {
        output.Write("Bitangents", m_bitangents);
        output.Write("GenerationMethod", static_cast<VQ::s64>(m_generationMethod));
    }

    void MeshVertexColorData::GetDebugOutput(DebugOutput& output) const
    {
        output.Write("Colors", m_colors);
        output.Write("ColorsCustomName", m_customName.GetCStr());
    }

    void MeshVertexUVData::GetDebugOutput(DebugOutput& output) const
    {
        output.Write("UVs", m_uvs);
        output.Write("UVCustomName", m_customName.GetCStr());
    }

    // Reads through the accessors, not the members, so the output shows what other users of the
    // material would get.
    void MaterialData::GetDebugOutput(DebugOutput& output) const
    {
        output.Write("MaterialName", GetMaterialName().c_str());
        output.Write("UniqueId", static_cast<VQ::u64>(GetUniqueId()));
        output.Write("IsNoDraw", IsNoDraw());
        output.Write("DiffuseColor", GetDiffuseColor());
        output.Write("SpecularColor", GetSpecularColor());
        output.Write("EmissiveColor", GetEmissiveColor());
        // Widened to double explicitly, which settles the overload of Write and loses no
        // precision.
        output.Write("Opacity", static_cast<double>(GetOpacity()));
        output.Write("Shininess", static_cast<double>(GetShininess()));
        output.Write("UseColorMap", GetUseColorMap());
        output.Write("BaseColor", GetBaseColor());
        output.Write("UseMetallicMap", GetUseMetallicMap());
        output.Write("MetallicFactor", GetMetallicFactor());
        output.Write("UseRoughnessMap", GetUseRoughnessMap());
        output.Write("RoughnessFactor", GetRoughnessFactor());
        output.Write("UseEmissiveMap", GetUseEmissiveMap());
        output.Write("EmissiveIntensity", GetEmissiveIntensity());
        output.Write("UseAOMap", GetUseAOMap());
        // A name's position is its texture slot: index 0 is DiffuseTexture and index 3 is
        // NormalTexture. The order must follow the values of TextureMapType, or a path would be
        // written under the wrong label.
        static constexpr const char* TextureNames[] = { "DiffuseTexture", "SpecularTexture", "BumpTexture", "NormalTexture", "MetallicTexture",
            "RoughnessTexture", "AmbientOcclusionTexture", "EmissiveTexture", "BaseColorTexture", "DisplacementTexture", "OpacityTexture" };
        // The bound comes from the table, giving slots 0 to 10. A new texture type is written only
        // once its name is added there.
        for (int slot = 0; slot < static_cast<int>(std::size(TextureNames)); ++slot)
        {
            output.Write(TextureNames[slot], GetTexture(static_cast<TextureMapType>(slot)).c_str());
        }
    }

    void TransformData::GetDebugOutput(DebugOutput& output) const
    {
        output.Write("Matrix", GetMatrix());
    }

    // Describes the transform alone; the node's index and name stay out of the output.
    void BoneData::GetDebugOutput(DebugOutput& output) const
    {
        output.Write("WorldTransform", GetWorldTransform());
    }

    void SkinWeightData::GetDebugOutput(DebugOutput& output) const
    {
        // Passes the links as one list, whose records are hashed by the DebugHash for Link above.
        output.Write("VertexLinks", m_vertexLinks);
    }

    void CustomPropertyData::GetDebugOutput(DebugOutput& output) const
    {
        // Only the common scalar and text types are described; any other value is skipped.
        for (const auto& [key, value] : m_propertyMap)
        {
            // Compares exact types, with no conversion: a 32-bit signed value is written, while an
            // unsigned 32-bit one matches no branch and leaves no trace. The casts below name the
            // type just tested, so they cannot fail.
            const std::type_info& type = value.type();
            if (type == typeid(VQStd::string))
            {
                // Casts to a reference, so the string is read in place and not copied.
                output.Write(key.c_str(), VQStd::any_cast<const VQStd::string&>(value).c_str());
            }
            else if (type == typeid(bool))
            {
                output.Write(key.c_str(), VQStd::any_cast<bool>(value));
            }
            else if (type == typeid(VQ::s32))
            {
                // Widened to the signed 64-bit form, so -1 stays -1.
                output.Write(key.c_str(), static_cast<VQ::s64>(VQStd::any_cast<VQ::s32>(value)));
            }
            else if (type == typeid(VQ::u64))
            {
                output.Write(key.c_str(), VQStd::any_cast<VQ::u64>(value));
            }
            else if (type == typeid(float))
            {
                // The double holds the float's exact value, so 0.1f is passed on as about
                // 0.100000001, not as 0.1.
                output.Write(key.c_str(), static_cast<double>(VQStd::any_cast<float>(value)));
            }
            else if (type == typeid(double))
            {
                output.Write(key.c_str(), VQStd::any_cast<double>(value));
            }
        }
    }
} // namespace VQ::SceneData::GraphData

