#pragma once
// A material functor turns property values into what no single property
// holds: shader options, computed shader parameters, enabled shaders, render
// states, internal property values and editor metadata. Concrete functors are
// stored polymorphically in material types and shared by reference count with
// every material of the type; each records the properties it reads and the
// shader parameters it writes.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/string/string.h>

#include <bitset>
#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialShaderParameterLayout;

    //! One bit per property index: what dependencies, layouts and dirty tracking can address.
    inline constexpr uint32_t MaterialPropertyFlagCount = 512;
    using MaterialPropertyFlags = std::bitset<MaterialPropertyFlagCount>;

    namespace MaterialFunctorAPI
    {
        class RuntimeContext;
        class EditorContext;
        class PipelineRuntimeContext;
    } // namespace MaterialFunctorAPI

    //! A shader parameter that a functor writes, reserved in the material's parameter layout.
    class MaterialFunctorShaderParameter
    {
    public:
        VQ_RTTI(MaterialFunctorShaderParameter, "{A6220690-E78E-4B37-A349-5944E13F766B}");
        VQ_CLASS_ALLOCATOR(MaterialFunctorShaderParameter, VQ::SystemAllocator);

        MaterialFunctorShaderParameter() = default;
        MaterialFunctorShaderParameter(VQStd::string name, VQStd::string typeName, uint32_t typeSize)
            : m_name(std::move(name))
            , m_typeName(std::move(typeName))
            , m_typeSize(typeSize)
        {
        }
        virtual ~MaterialFunctorShaderParameter() = default;

        static void Reflect(VQ::ReflectContext* context);

        VQStd::string m_name;
        VQStd::string m_typeName;
        uint32_t m_typeSize = 0;
    };

    class MaterialFunctor : public VQStd::intrusive_base
    {
        friend class MaterialFunctorSourceData;

    public:
        VQ_RTTI(VQ::RPI::MaterialFunctor, "{4F2EDF30-71C0-4E00-9CB0-9EA97587712E}");
        VQ_CLASS_ALLOCATOR(MaterialFunctor, VQ::SystemAllocator);

        MaterialFunctor() = default;
        virtual ~MaterialFunctor() = default;

        static void Reflect(VQ::ReflectContext* context);

        //! Called once the parameter layout is final, so a functor can find the parameters it writes.
        virtual bool UpdateShaderParameterConnections(const MaterialShaderParameterLayout& layout);
        virtual void Process(MaterialFunctorAPI::RuntimeContext& context);
        virtual void Process(MaterialFunctorAPI::EditorContext& context);
        virtual void Process(MaterialFunctorAPI::PipelineRuntimeContext& context);

        const MaterialPropertyFlags& GetMaterialPropertyDependencies() const { return m_materialPropertyDependencies; }
        const VQStd::vector<MaterialFunctorShaderParameter>& GetMaterialFunctorShaderParameters() const { return m_functorShaderParameters; }
        //! Whether a property the functor reads is among the dirty ones; never for a functor that reads none.
        bool NeedsProcess(const MaterialPropertyFlags& materialPropertyDirtyFlags) const
        {
            return (m_materialPropertyDependencies & materialPropertyDirtyFlags).any();
        }

    protected:
        MaterialPropertyFlags m_materialPropertyDependencies;
        VQStd::vector<MaterialFunctorShaderParameter> m_functorShaderParameters;
    };

    using MaterialFunctorList = VQStd::vector<VQStd::intrusive_ptr<MaterialFunctor>>;
} // namespace VQ::RPI
