#pragma once
// The one flat structure of shader parameters of a material type: a member
// per property connected to a shader parameter, per functor parameter, the
// two ids and padding. Members are packed back to back (no member is aligned
// to 16 bytes; only the total is, by FinalizeLayout), except that a
// "float3x3" is followed by a "float4" pad before any other type. Built once
// while a material type asset is created, then connected to the material SRG
// and shared read-only by every material of the type.

#include <Lumora/RHI.Reflect/Handle.h>
#include <Lumora/RHI.Reflect/NameIdReflectionMap.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialNameContext.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>

#include <Lumora/RHI.Reflect/SamplerState.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialShaderParameterLayout;

    struct MaterialShaderParameterDescriptor
    {
        VQ_TYPE_INFO(VQ::RPI::MaterialShaderParameterDescriptor, "{C2F4447C-1E01-479B-8E99-72AA8DFD9F97}");

        //! Where the member lies in the structure's bytes.
        struct BufferBinding
        {
            VQ_TYPE_INFO(VQ::RPI::MaterialShaderParameterDescriptor::BufferBinding, "{9D088B39-B392-4603-8465-94E48D6083C9}");

            uint32_t m_elementSize = 0;
            uint32_t m_elementCount = 0;
            uint32_t m_offset = 0;
        };

        //! Not connected, or the constant or image input of the material SRG that also carries the member.
        using SrgInputIndex = std::variant<std::monostate, VQ::RHI::ShaderInputConstantIndex, VQ::RHI::ShaderInputImageIndex>;

        VQStd::string m_name;
        VQStd::string m_typeName;
        BufferBinding m_structuredBufferBinding;
        SrgInputIndex m_srgInputIndex;
        //! The member holds the 32-bit bindless read index of an image or a sampler.
        bool m_isBindlessReadIndex = false;
        //! Padding or an id the layout itself needs.
        bool m_isPseudoparam = false;
    };

    class MaterialShaderParameterLayout
    {
    public:
        VQ_TYPE_INFO(VQ::RPI::MaterialShaderParameterLayout, "{538D434D-86A0-40DB-84FD-E4D0B4CF50ED}");

        using Index = VQ::RHI::Handle<uint32_t, MaterialShaderParameterLayout>;

        //! The handle, the name map and its pair, the descriptor with its binding, the name index, the layout.
        static void Reflect(VQ::ReflectContext* context);

        //! Adds the member of a built-in type, or finds it (asserting when its count or type differs).
        template<class T>
        Index AddMaterialParameter(std::string_view name, bool isPseudoparam = false, std::size_t elementCount = 1);
        //! The same for a caller-given shader type, warning on every redefinition.
        Index AddTypedMaterialParameter(
            std::string_view name, std::string_view typeName, std::size_t elementSize, bool isPseudoparam = false, std::size_t elementCount = 1);
        //! A functor's parameter: a built-in member for a built-in type name, a typed one otherwise.
        Index AddParameterFromFunctor(const VQStd::string& name, const VQStd::string& typeName, std::size_t typeSize);
        //! The member of a property connected to a shader parameter; the null index, with an error, for a type without one.
        Index AddParameterFromPropertyConnection(const VQ::Name& propertyName, MaterialPropertyDataType dataType);
        //! Pads the structure to a multiple of 16 bytes; called once, after the last member.
        void FinalizeLayout();
        void Reset();

        //! Connects every member to its material SRG input; the number connected.
        uint32_t ConnectParametersToSrg(const VQ::RHI::ShaderResourceGroupLayout* srgLayout);
        //! "m_params.<name>" first, then the plain name; a constant before an image of that name. Not found, the
        //! descriptor is left connected to nothing.
        static bool ConnectParameterToSrg(MaterialShaderParameterDescriptor& descriptor, const VQ::RHI::ShaderResourceGroupLayout* srgLayout);
        static bool IsPropertyTypeCompatibleWithShaderParameter(
            const MaterialShaderParameterDescriptor& descriptor, MaterialPropertyDataType dataType);
        static bool IsPropertyTypeCompatibleWithSrg(const MaterialShaderParameterDescriptor& descriptor, MaterialPropertyDataType dataType);

        Index GetParameterIndex(std::string_view name) const;
        //! Null for the null index and any index not below the count.
        MaterialShaderParameterDescriptor* GetDescriptor(Index index);
        const MaterialShaderParameterDescriptor* GetDescriptor(Index index) const;
        const VQStd::vector<MaterialShaderParameterDescriptor>& GetDescriptors() const { return m_descriptors; }
        //! Where the next member would start: the end of the last one, its two low bits cleared.
        uint32_t getStructuredBufferOffset() const;

        //! Writes the shader-side declaration of the structure; false, with an assertion, when the write fails.
        bool WriteMaterialParameterStructureVqsli(const VQ::IO::Path& path) const;

    private:
        Index AddParameter(std::string_view name, std::string_view typeName, std::size_t elementSize, bool isBindlessReadIndex,
            bool isPseudoparam, std::size_t elementCount, bool warnOnRedefinition);

        VQ::RHI::NameIdReflectionMap<Index> m_names;
        VQStd::vector<MaterialShaderParameterDescriptor> m_descriptors;
        uint32_t m_padMatrixCount = 0;
    };

    //! A parameter a functor writes, found by name once and then by index.
    struct MaterialShaderParameterNameIndex
    {
        VQ_TYPE_INFO(VQ::RPI::MaterialShaderParameterNameIndex, "{BD335A0E-A3F6-44EE-B477-D5B241FFC9B1}");

        MaterialShaderParameterNameIndex() = default;
        explicit MaterialShaderParameterNameIndex(const VQ::Name& name)
            : m_name(name)
        {
        }

        //! Adds the context's shader input prefix to the name.
        void ContextualizeName(const MaterialNameContext* nameContext);
        //! True at once for an index already set; otherwise looks the name up in the layout.
        bool ValidateOrFindIndex(const MaterialShaderParameterLayout* layout);

        VQ::Name m_name;
        MaterialShaderParameterLayout::Index m_index;
    };

    class Image;

    namespace Internal
    {
        //! The shader type name, element size and bindless flag of each built-in member type.
        template<class T>
        struct MaterialParameterType;

        template<const char* Name, uint32_t ElementSize, bool BindlessReadIndex = false>
        struct MaterialParameterTypeOf
        {
            static constexpr std::string_view TypeName = Name;
            static constexpr uint32_t Size = ElementSize;
            static constexpr bool IsBindlessReadIndex = BindlessReadIndex;
        };

        inline constexpr char FloatName[] = "float";
        inline constexpr char IntName[] = "int";
        inline constexpr char UIntName[] = "uint";
        inline constexpr char BoolName[] = "bool";
        inline constexpr char Float2Name[] = "float2";
        inline constexpr char Float3Name[] = "float3";
        inline constexpr char Float4Name[] = "float4";
        inline constexpr char Float3x3Name[] = "float3x3";
        inline constexpr char Float3x4Name[] = "float3x4";
        inline constexpr char Float4x4Name[] = "float4x4";

        template<> struct MaterialParameterType<float> : MaterialParameterTypeOf<FloatName, 4> {};
        template<> struct MaterialParameterType<int> : MaterialParameterTypeOf<IntName, 4> {};
        template<> struct MaterialParameterType<unsigned int> : MaterialParameterTypeOf<UIntName, 4> {};
        template<> struct MaterialParameterType<bool> : MaterialParameterTypeOf<BoolName, 4> {};
        template<> struct MaterialParameterType<VQ::Vector2> : MaterialParameterTypeOf<Float2Name, 8> {};
        template<> struct MaterialParameterType<VQ::Vector3> : MaterialParameterTypeOf<Float3Name, 12> {};
        template<> struct MaterialParameterType<VQ::Vector4> : MaterialParameterTypeOf<Float4Name, 16> {};
        template<> struct MaterialParameterType<VQ::Color> : MaterialParameterTypeOf<Float4Name, 16> {};
        template<> struct MaterialParameterType<VQ::Matrix3x3> : MaterialParameterTypeOf<Float3x3Name, 36> {};
        template<> struct MaterialParameterType<VQ::Matrix3x4> : MaterialParameterTypeOf<Float3x4Name, 48> {};
        template<> struct MaterialParameterType<VQ::Matrix4x4> : MaterialParameterTypeOf<Float4x4Name, 64> {};
        template<> struct MaterialParameterType<VQ::RHI::SamplerState> : MaterialParameterTypeOf<UIntName, 4, true> {};
        //! An image: its bindless read index.
        template<> struct MaterialParameterType<VQ::Data::Asset<Image>> : MaterialParameterTypeOf<IntName, 4, true> {};
    } // namespace Internal

    template<class T>
    MaterialShaderParameterLayout::Index MaterialShaderParameterLayout::AddMaterialParameter(
        std::string_view name, bool isPseudoparam, std::size_t elementCount)
    {
        using Type = Internal::MaterialParameterType<T>;
        return AddParameter(name, Type::TypeName, Type::Size, Type::IsBindlessReadIndex, isPseudoparam, elementCount, false);
    }
} // namespace VQ::RPI
