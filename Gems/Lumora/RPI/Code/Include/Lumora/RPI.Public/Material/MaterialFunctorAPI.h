#pragma once
// What a material functor sees while it runs: short-lived contexts that the
// caller builds for one Process call over data it owns. They enforce two
// rules. A functor reads only the properties it declared as dependencies (a
// read outside them is reported, not blocked), and it sets only shader
// options the material owns (refused, with an error, otherwise).
//
// RuntimeContext serves a material's main functors: its properties, general
// shaders, shader parameter values and every material pipeline's shaders and
// internal properties. PipelineRuntimeContext serves one material pipeline's
// functors over that pipeline's internal properties and shaders.
// EditorContext lets functors change what an editor shows of properties and
// groups, and records which ones changed. Reports go to the window
// "MaterialFunctor". No locks: a context lives on one thread for one call.

#include <Lumora/RPI.Public/Material/MaterialPipelineState.h>
#include <Lumora/RPI.Public/Material/MaterialPropertyCollection.h>
#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>
#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyPsoHandling.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>
#include <Lumora/RPI.Reflect/Material/ShaderCollection.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

#include <Lumora/RHI.Reflect/RenderStates.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

namespace VQ::RPI
{
    class MaterialShaderParameter;

    //! Reports a read of a property the functor did not declare; the read goes on either way.
    void CheckPropertyAccess(MaterialPropertyIndex index, const MaterialPropertyFlags& dependencies, const MaterialPropertiesLayout* layout);

    namespace MaterialFunctorAPI
    {
        class CommonRuntimeConfiguration
        {
        public:
            explicit CommonRuntimeConfiguration(MaterialPropertyPsoHandling psoHandling)
                : m_psoHandling(psoHandling)
            {
            }
            virtual ~CommonRuntimeConfiguration() = default;

            //! What the material wants done with changes that affect pipeline state objects.
            MaterialPropertyPsoHandling GetMaterialPropertyPsoHandling() const { return m_psoHandling; }

        protected:
            MaterialPropertyPsoHandling m_psoHandling;
        };

        class ReadMaterialPropertyValues
        {
        public:
            ReadMaterialPropertyValues(const MaterialPropertyCollection& materialProperties, const MaterialPropertyFlags* materialPropertyDependencies);
            virtual ~ReadMaterialPropertyValues() = default;

            const MaterialPropertyValue& GetMaterialPropertyValue(MaterialPropertyIndex index) const;
            const MaterialPropertyValue& GetMaterialPropertyValue(const VQ::Name& propertyId) const;
            //! One alternative of the stored value; another alternative is asserted and gives T's default.
            template<class T>
            const T& GetMaterialPropertyValue(MaterialPropertyIndex index) const;
            template<class T>
            const T& GetMaterialPropertyValue(const VQ::Name& propertyId) const;

            const MaterialPropertiesLayout* GetMaterialPropertiesLayout() const;

        protected:
            const MaterialPropertyCollection& m_materialProperties;
            const MaterialPropertyFlags* m_materialPropertyDependencies = nullptr;
        };

        class ConfigureShaders
        {
        public:
            using ShaderItemFunction = VQStd::function<bool(ShaderCollection::Item&)>;

            explicit ConfigureShaders(ShaderCollection* localShaderCollection);
            virtual ~ConfigureShaders() = default;

            //! Each item in order, until the function answers false.
            virtual void ForAllShaderItems(const ShaderItemFunction& function);

            //! Sets the option in every visited shader that has it; false when no shader took it or the
            //! material does not own it.
            bool SetShaderOptionValue(const VQ::Name& optionName, ShaderOptionValue value);
            bool SetShaderOptionValue(const VQ::Name& optionName, const VQ::Name& valueName);

            std::size_t GetShaderCount() const;
            //! The collection this part configures (not the pipelines a runtime context also visits).
            ShaderCollection* GetShaderCollection() const { return m_localShaderCollection; }
            // Items by index (below GetShaderCount) or by a tag of the collection.
            void SetShaderEnabled(std::size_t shaderIndex, bool enabled);
            void SetShaderEnabled(const VQ::Name& shaderTag, bool enabled);
            void SetShaderDrawListTagOverride(std::size_t shaderIndex, const VQ::Name& drawListTagName);
            void SetShaderDrawListTagOverride(const VQ::Name& shaderTag, const VQ::Name& drawListTagName);
            //! Only the fields set in `renderStatesOverlay` replace the item's overlay fields.
            void ApplyShaderRenderStateOverlay(std::size_t shaderIndex, const VQ::RHI::RenderStates& renderStatesOverlay);
            void ApplyShaderRenderStateOverlay(const VQ::Name& shaderTag, const VQ::RHI::RenderStates& renderStatesOverlay);

        protected:
            template<class Value>
            bool SetShaderOptionValueHelper(const VQ::Name& optionName, const Value& value);

            ShaderCollection* m_localShaderCollection = nullptr;
        };

        class RuntimeContext
            : public CommonRuntimeConfiguration
            , public ReadMaterialPropertyValues
            , public ConfigureShaders
        {
        public:
            RuntimeContext(const MaterialPropertyCollection& materialProperties, const MaterialPropertyFlags* materialPropertyDependencies,
                MaterialPropertyPsoHandling psoHandling, MaterialShaderParameter* shaderParameter, ShaderCollection* generalShaderCollection,
                MaterialPipelineStateMap* materialPipelineStates);

            MaterialShaderParameter* GetMaterialShaderParameter() { return m_shaderParameter; }

            //! Sets the internal property in every material pipeline that has it; true when one of them changed.
            bool SetInternalMaterialPropertyValue(const VQ::Name& propertyId, const MaterialPropertyValue& value);

            //! The general shaders (a false ends only their walk), then every pipeline's shaders (a false ends all).
            void ForAllShaderItems(const ShaderItemFunction& function) override;

        private:
            MaterialShaderParameter* m_shaderParameter = nullptr;
            MaterialPipelineStateMap* m_materialPipelineStates = nullptr;
        };

        class PipelineRuntimeContext
            : public CommonRuntimeConfiguration
            , public ReadMaterialPropertyValues
            , public ConfigureShaders
        {
        public:
            PipelineRuntimeContext(const MaterialPropertyCollection& internalProperties, const MaterialPropertyFlags* materialPropertyDependencies,
                MaterialPropertyPsoHandling psoHandling, ShaderCollection* pipelineShaderCollection);
        };

        class EditorContext : public ReadMaterialPropertyValues
        {
        public:
            using PropertyMetadataMap = VQStd::unordered_map<VQ::Name, MaterialPropertyDynamicMetadata, VQ::NameHash>;
            using GroupMetadataMap = VQStd::unordered_map<VQ::Name, MaterialPropertyGroupDynamicMetadata, VQ::NameHash>;
            using NameSet = VQStd::unordered_set<VQ::Name, VQ::NameHash>;

            EditorContext(const MaterialPropertyCollection& materialProperties, PropertyMetadataMap& propertyMetadata,
                GroupMetadataMap& propertyGroupMetadata, NameSet& updatedPropertiesOut, NameSet& updatedPropertyGroupsOut,
                const MaterialPropertyFlags* materialPropertyDependencies);

            //! Null, with an error, for a property or group without metadata.
            const MaterialPropertyDynamicMetadata* GetMaterialPropertyMetadata(const VQ::Name& propertyId) const;
            const MaterialPropertyDynamicMetadata* GetMaterialPropertyMetadata(MaterialPropertyIndex index) const;
            const MaterialPropertyGroupDynamicMetadata* GetMaterialPropertyGroupMetadata(const VQ::Name& propertyGroupId) const;

            // Setters answer false, with the lookup's error, without metadata; an unchanged value records nothing.
            bool SetMaterialPropertyVisibility(const VQ::Name& propertyId, MaterialPropertyVisibility visibility);
            bool SetMaterialPropertyVisibility(MaterialPropertyIndex index, MaterialPropertyVisibility visibility);
            bool SetMaterialPropertyDescription(const VQ::Name& propertyId, VQStd::string description);
            bool SetMaterialPropertyDescription(MaterialPropertyIndex index, VQStd::string description);
            bool SetMaterialPropertyMinValue(const VQ::Name& propertyId, const MaterialPropertyValue& min);
            bool SetMaterialPropertyMinValue(MaterialPropertyIndex index, const MaterialPropertyValue& min);
            bool SetMaterialPropertyMaxValue(const VQ::Name& propertyId, const MaterialPropertyValue& max);
            bool SetMaterialPropertyMaxValue(MaterialPropertyIndex index, const MaterialPropertyValue& max);
            bool SetMaterialPropertySoftMinValue(const VQ::Name& propertyId, const MaterialPropertyValue& min);
            bool SetMaterialPropertySoftMinValue(MaterialPropertyIndex index, const MaterialPropertyValue& min);
            bool SetMaterialPropertySoftMaxValue(const VQ::Name& propertyId, const MaterialPropertyValue& max);
            bool SetMaterialPropertySoftMaxValue(MaterialPropertyIndex index, const MaterialPropertyValue& max);
            bool SetMaterialPropertyGroupVisibility(const VQ::Name& propertyGroupId, MaterialPropertyGroupVisibility visibility);

        private:
            MaterialPropertyDynamicMetadata* QueryMaterialPropertyMetadata(const VQ::Name& propertyId) const;
            MaterialPropertyGroupDynamicMetadata* QueryMaterialPropertyGroupMetadata(const VQ::Name& propertyGroupId) const;
            VQ::Name NameOf(MaterialPropertyIndex index) const;
            //! Stores `value` into the field of the property's metadata that `field` selects, recording a change.
            template<class Value, class Field>
            bool SetPropertyField(const VQ::Name& propertyId, Field field, Value value);

            PropertyMetadataMap& m_propertyMetadata;
            GroupMetadataMap& m_propertyGroupMetadata;
            NameSet& m_updatedPropertiesOut;
            NameSet& m_updatedPropertyGroupsOut;
        };

        template<class T>
        const T& ReadMaterialPropertyValues::GetMaterialPropertyValue(MaterialPropertyIndex index) const
        {
            const MaterialPropertyValue& value = GetMaterialPropertyValue(index);
            if (!value.Is<T>())
            {
                static const T empty{};
                VQ_Assert(false, "Material property %u does not hold the type it is read as", index.GetIndex());
                return empty;
            }
            return value.GetValue<T>();
        }

        namespace Internal
        {
            //! The position of T among the alternatives of a material property value.
            template<class T, class Variant>
            struct AlternativeIndex;
            template<class T, class... Alternatives>
            struct AlternativeIndex<T, std::variant<Alternatives...>>
            {
                static constexpr std::size_t value = []
                {
                    constexpr bool same[] = { std::is_same_v<T, Alternatives>... };
                    for (std::size_t i = 0; i < sizeof...(Alternatives); ++i)
                    {
                        if (same[i])
                        {
                            return i;
                        }
                    }
                    return sizeof...(Alternatives);
                }();
            };
        } // namespace Internal

        template<class T>
        const T& ReadMaterialPropertyValues::GetMaterialPropertyValue(const VQ::Name& propertyId) const
        {
            constexpr std::size_t alternative = Internal::AlternativeIndex<T, MaterialPropertyValue::ValueType>::value;
            const MaterialPropertyValue& value = GetMaterialPropertyValue(propertyId);
            if (!value.Is<T>())
            {
                // Never read the stored value as another type: the type's default stands in.
                static const T empty{};
                VQ_Assert(false, "bad_variant_access: Variant does not contain alternative at index %zu", alternative);
                return empty;
            }
            return value.GetValue<T>();
        }
    } // namespace MaterialFunctorAPI
} // namespace VQ::RPI
