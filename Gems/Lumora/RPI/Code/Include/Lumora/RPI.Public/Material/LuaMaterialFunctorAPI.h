#pragma once
// The objects a functor script receives for the length of one call: each
// wraps the functor context of the same name, turns the short names the
// script uses into full names through the functor's name context, converts
// between script values and property values, and reports every misuse as a
// script error (through LuaScriptUtilities) with a zero value or false as
// the result, so no misuse ends the call.
//
// Names: property and group names go through the property prefix,
// shader-input names through the SRG prefix, option names of the context
// operations through the option prefix; internal property names, shader tags
// and option value names are used as given. A missing (nil) name is the
// empty name. Reads convert nothing: a property read with another type's
// operation reports and gives that type's zero value.
//
// The contexts own nothing: they point into the functor and the functor
// context and live on the stack of the call that made them. Each opens a
// call scope for its lifetime, so what a script keeps of it (or of the
// shader items and render states it handed out) is refused, with a report,
// once the call is over.

#include <Lumora/RPI.Public/Material/LuaMaterialFunctorCallScope.h>
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorRuntimeConfiguration.h>
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorShaderItem.h>
#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/string/string.h>

#include <cstddef>
#include <cstdint>

namespace VQ::RPI
{
    class Image;
    class MaterialNameContext;

    namespace MaterialFunctorAPI
    {
        class ReadMaterialPropertyValues;
        class ConfigureShaders;
    } // namespace MaterialFunctorAPI

    namespace LuaMaterialFunctorAPI
    {
        //! The property-reading part of every context.
        class ReadMaterialPropertyValues
        {
        public:
            ReadMaterialPropertyValues(MaterialFunctorAPI::ReadMaterialPropertyValues* underlyingPropertyValues, const MaterialNameContext* materialNameContext);

            //! Registers the reading operations on the context class, against forwarders to its reading part.
            template<class Context>
            static void ReflectSubclass(VQ::BehaviorContext::ClassBuilder<Context>& builder);

            //! The contextualised property's index; invalid, with "<functionName>() could not find property", when it is no property.
            MaterialPropertyIndex GetMaterialPropertyIndex(const VQStd::string& name, const char* functionName) const;
            const MaterialPropertyValue& GetMaterialPropertyValue(MaterialPropertyIndex index) const;

            //! The property's value when it holds exactly T (unsigned for enums); T's zero value, reported, otherwise.
            template<class T>
            T GetMaterialPropertyValue(const VQStd::string& name) const;
            bool HasMaterialProperty(const VQStd::string& name) const;
            //! Whether this part handed the image to the script during this call: the only images a
            //! script can be sure are still alive.
            bool HandedOut(const Image* image) const;

        private:
            const MaterialNameContext* m_materialNameContext = nullptr;
            MaterialFunctorAPI::ReadMaterialPropertyValues* m_underlyingPropertyValues = nullptr;
            mutable VQStd::vector<const Image*> m_imagesHandedOut;
        };

        //! The shader-configuring part of the two runtime contexts.
        class ConfigureShaders
        {
        public:
            ConfigureShaders(MaterialFunctorAPI::ConfigureShaders* underlyingConfigureShaders, const MaterialNameContext* materialNameContext,
                CommonRuntimeConfiguration* commonRuntimeConfiguration);

            //! Registers the shader operations on the context class, against forwarders to its shader part.
            template<class Context>
            static void ReflectSubclass(VQ::BehaviorContext::ClassBuilder<Context>& builder);

            bool SetShaderOptionValue_bool(const VQStd::string& name, bool value);
            bool SetShaderOptionValue_uint(const VQStd::string& name, uint32_t value);
            bool SetShaderOptionValue_enum(const VQStd::string& name, const VQStd::string& valueName);
            std::size_t GetShaderCount() const;
            //! The shader at the index, or an empty item with "GetShader(<index>) is invalid.".
            ShaderItem GetShader(double index);
            //! The shader with the tag, or an empty item with the not-found report.
            ShaderItem GetShaderByTag(const VQStd::string& shaderTag);
            bool HasShaderWithTag(const VQStd::string& shaderTag) const;

        private:
            MaterialFunctorAPI::ConfigureShaders* m_underlyingConfigureShaders = nullptr;
            CommonRuntimeConfiguration* m_commonRuntimeConfiguration = nullptr;
            const MaterialNameContext* m_materialNameContext = nullptr;
        };

        //! What a script's "Process" gets when a material's own properties changed.
        class RuntimeContext
        {
        public:
            VQ_TYPE_INFO(RuntimeContext, "{00FF6AE5-DE0A-41E2-B3F8-FBB9E265C399}")

            RuntimeContext(MaterialFunctorAPI::RuntimeContext& runtimeContextImpl, const MaterialPropertyFlags* materialPropertyDependencies,
                const MaterialNameContext* materialNameContext);
            //! The shader items it hands out point into it.
            RuntimeContext(const RuntimeContext&) = delete;
            RuntimeContext& operator=(const RuntimeContext&) = delete;

            //! Registers "LuaMaterialFunctorAPI::RuntimeContext".
            static void Reflect(VQ::BehaviorContext* context);

            ReadMaterialPropertyValues& GetReadMaterialPropertyValues() { return m_readMaterialPropertyValues; }
            ConfigureShaders& GetConfigureShaders() { return m_configureShaders; }

            //! Hands the value to the material's shader parameter under the contextualised input name.
            template<class T>
            bool SetShaderParameterValue(const VQStd::string& name, const T& value);
            //! Sets the internal property of exactly that name in every material pipeline that has it.
            template<class T>
            bool SetInternalMaterialPropertyValue(const VQStd::string& name, const T& value);

        private:
            //! Open for the context's lifetime: what the script keeps of it is refused after the call.
            CallScope m_callScope;
            CommonRuntimeConfiguration m_commonRuntimeConfiguration;
            ReadMaterialPropertyValues m_readMaterialPropertyValues;
            ConfigureShaders m_configureShaders;
            MaterialFunctorAPI::RuntimeContext* m_runtimeContextImpl = nullptr;
            const MaterialNameContext* m_materialNameContext = nullptr;
        };

        //! What a script's "Process" gets for the shaders of one material pipeline.
        class PipelineRuntimeContext
        {
        public:
            VQ_TYPE_INFO(PipelineRuntimeContext, "{632F1E52-79EE-4184-A7B0-55C0EEEC5AB2}")

            PipelineRuntimeContext(MaterialFunctorAPI::PipelineRuntimeContext& runtimeContextImpl,
                const MaterialPropertyFlags* materialPropertyDependencies, const MaterialNameContext* materialNameContext);
            PipelineRuntimeContext(const PipelineRuntimeContext&) = delete;
            PipelineRuntimeContext& operator=(const PipelineRuntimeContext&) = delete;

            //! Registers "PipelineRuntimeContext".
            static void Reflect(VQ::BehaviorContext* context);

            ReadMaterialPropertyValues& GetReadMaterialPropertyValues() { return m_readMaterialPropertyValues; }
            ConfigureShaders& GetConfigureShaders() { return m_configureShaders; }

        private:
            CallScope m_callScope;
            CommonRuntimeConfiguration m_commonRuntimeConfiguration;
            ReadMaterialPropertyValues m_readMaterialPropertyValues;
            ConfigureShaders m_configureShaders;
        };

        //! What a script's "ProcessEditor" gets in the material editor.
        class EditorContext
        {
        public:
            VQ_TYPE_INFO(EditorContext, "{AAF380F0-9ED2-4BB7-8E60-656992B14B71}")

            EditorContext(MaterialFunctorAPI::EditorContext& editorContextImpl, const MaterialNameContext* materialNameContext);
            EditorContext(const EditorContext&) = delete;
            EditorContext& operator=(const EditorContext&) = delete;

            //! Registers "LuaMaterialFunctorAPI::EditorContext".
            static void Reflect(VQ::BehaviorContext* context);

            ReadMaterialPropertyValues& GetReadMaterialPropertyValues() { return m_readMaterialPropertyValues; }

            bool SetMaterialPropertyVisibility(const VQStd::string& name, uint32_t visibility);
            bool SetMaterialPropertyDescription(const VQStd::string& name, const VQStd::string& description);
            bool SetMaterialPropertyGroupVisibility(const VQStd::string& name, uint32_t visibility);

            //! The range setters: "SetMaterialPropertyMinValue" and its kin, each for one value type.
            enum class Range
            {
                Min,
                Max,
                SoftMin,
                SoftMax,
            };
            template<Range Which, class T>
            bool SetMaterialPropertyRange(const VQStd::string& name, T value);

        private:
            CallScope m_callScope;
            ReadMaterialPropertyValues m_readMaterialPropertyValues;
            MaterialFunctorAPI::EditorContext* m_editorContextImpl = nullptr;
            const MaterialNameContext* m_materialNameContext = nullptr;
        };
    } // namespace LuaMaterialFunctorAPI
} // namespace VQ::RPI
