#pragma once
// The source side of a material functor: the object a functor entry of a
// `.materialtype` or material pipeline source becomes, and what creates the
// runtime MaterialFunctor when the material type asset is built. Concrete
// kinds derive from MaterialFunctorSourceData and reflect the fields that an
// entry's "args" hold; the registry (MaterialFunctorSourceDataRegistration)
// maps an entry's "type" to such a class. Functor lists hold the objects
// through counted holders, which is what the JSON serializer reads and writes.

#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialNameContext.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialFunctorSourceData : public VQStd::intrusive_base
    {
    public:
        VQ_RTTI(MaterialFunctorSourceData, "{2E8C6884-E136-4494-AEC1-5F23473278DC}");
        VQ_CLASS_ALLOCATOR(MaterialFunctorSourceData, VQ::SystemAllocator);

        //! Success may carry no functor: then there is nothing to add.
        using FunctorResult = VQ::Outcome<VQStd::intrusive_ptr<MaterialFunctor>, void>;

        //! A source file the built product depends on, and the builder job that processes it.
        struct AssetDependency
        {
            VQStd::string m_sourceFilePath;
            VQStd::string m_jobKey;
        };

        //! What every functor context holds: the material type's source path, the layout under construction and the
        //! name context of the functor's group.
        class FunctorContext
        {
        public:
            FunctorContext(VQStd::string materialTypeSourceFilePath, const MaterialPropertiesLayout* materialPropertiesLayout,
                const MaterialNameContext* materialNameContext)
                : m_materialTypeSourceFilePath(std::move(materialTypeSourceFilePath))
                , m_materialPropertiesLayout(materialPropertiesLayout)
                , m_materialNameContext(materialNameContext)
            {
            }

            const VQStd::string& GetMaterialTypeSourceFilePath() const { return m_materialTypeSourceFilePath; }
            const MaterialPropertiesLayout* GetMaterialPropertiesLayout() const { return m_materialPropertiesLayout; }
            const MaterialNameContext* GetNameContext() const { return m_materialNameContext; }

        protected:
            VQStd::string m_materialTypeSourceFilePath;
            const MaterialPropertiesLayout* m_materialPropertiesLayout = nullptr;
            const MaterialNameContext* m_materialNameContext = nullptr;
        };

        //! What a functor is built against: the layout under construction and the name context of its group.
        class RuntimeContext : public FunctorContext
        {
        public:
            using FunctorContext::FunctorContext;
            //! The index of the property named relative to the functor's group; the invalid index, with an error, when absent.
            MaterialPropertyIndex FindMaterialPropertyIndex(VQ::Name propertyId) const;
        };

        //! The same for functors that run in an editor.
        class EditorContext : public FunctorContext
        {
        public:
            using FunctorContext::FunctorContext;
            MaterialPropertyIndex FindMaterialPropertyIndex(VQ::Name propertyId) const;
        };

        MaterialFunctorSourceData() = default;
        virtual ~MaterialFunctorSourceData() = default;

        static void Reflect(VQ::ReflectContext* context);

        virtual FunctorResult CreateFunctor(const RuntimeContext& context) const;
        virtual FunctorResult CreateFunctor(const EditorContext& context) const;
        //! The parameters the functor writes, their names carrying the SRG input prefixes of the context.
        virtual VQStd::vector<MaterialFunctorShaderParameter> GetMaterialShaderParameters(const MaterialNameContext* nameContext = nullptr) const;
        //! The shader options the functor sets.
        virtual VQStd::vector<VQ::Name> GetShaderOptionDependencies() const;
        virtual VQStd::vector<AssetDependency> GetAssetDependencies() const;

        static void SetFunctorShaderParameter(
            const VQStd::intrusive_ptr<MaterialFunctor>& functor, const VQStd::vector<MaterialFunctorShaderParameter>& shaderParameters);
        //! An index past the 512 a functor can depend on is asserted and sets nothing.
        void AddMaterialPropertyDependency(const VQStd::intrusive_ptr<MaterialFunctor>& functor, MaterialPropertyIndex index) const;

        VQStd::vector<MaterialFunctorShaderParameter> m_shaderParameters;
    };

    //! What functor lists store; read and written only as JSON, through JsonMaterialFunctorSourceDataSerializer.
    class MaterialFunctorSourceDataHolder : public VQStd::intrusive_base
    {
        friend class JsonMaterialFunctorSourceDataSerializer;

    public:
        VQ_RTTI(MaterialFunctorSourceDataHolder, "{073C98F6-9EA4-411A-A6D2-A47428A0EFD4}");
        VQ_CLASS_ALLOCATOR(MaterialFunctorSourceDataHolder, VQ::SystemAllocator);

        MaterialFunctorSourceDataHolder() = default;
        explicit MaterialFunctorSourceDataHolder(VQStd::intrusive_ptr<MaterialFunctorSourceData> actualSourceData)
            : m_actualSourceData(std::move(actualSourceData))
        {
        }
        virtual ~MaterialFunctorSourceDataHolder() = default;

        //! The JSON serializer and a field-less class.
        static void Reflect(VQ::ReflectContext* context);

        //! The held object's functor; failure without one.
        MaterialFunctorSourceData::FunctorResult CreateFunctor(const MaterialFunctorSourceData::RuntimeContext& context) const;
        MaterialFunctorSourceData::FunctorResult CreateFunctor(const MaterialFunctorSourceData::EditorContext& context) const;
        VQStd::intrusive_ptr<MaterialFunctorSourceData> GetActualSourceData() const { return m_actualSourceData; }

    private:
        VQStd::intrusive_ptr<MaterialFunctorSourceData> m_actualSourceData;
    };

    using MaterialFunctorSourceDataHolderList = VQStd::vector<VQStd::intrusive_ptr<MaterialFunctorSourceDataHolder>>;
} // namespace VQ::RPI
