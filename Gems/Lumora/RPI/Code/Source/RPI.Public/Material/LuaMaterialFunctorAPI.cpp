/*
 * Offers the material functor contexts to Lua scripts through wrapper classes that hold pointers
 * to the C++ contexts and do not own them. A script call first passes CallIfLive, which turns away
 * a wrapper kept past its call, then reaches a wrapper method that usually puts the name through
 * the material name context and hands the work to the underlying context. Reading properties and
 * configuring shaders are helper classes held by the contexts, and their ReflectSubclass templates
 * add their methods straight to each context's script class. Failed lookups give the script a zero
 * value, false or an empty ShaderItem, so the script runs on.
 */
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorAPI.h>

#include <Lumora/RPI.Public/Material/LuaMaterialFunctorCallScope.h>
#include <Lumora/RPI.Public/Material/LuaScriptUtilities.h>
#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>
#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>
#include <Lumora/RPI.Reflect/Material/MaterialNameContext.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>

#include <Lumora/RPI.Public/Image/Image.h>
#include <Lumora/RPI.Public/Material/MaterialShaderParameter.h>

#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>

#include <algorithm>
#include <initializer_list>
#include <type_traits>

namespace VQ::RPI::LuaMaterialFunctorAPI
{
    namespace
    {
        //! The stored alternative a script type reads and writes.
        template<class T>
        using StoredType = std::conditional_t<std::is_same_v<T, Image*>, VQ::Data::Instance<Image>, T>;

        //! What a failed read gives: false, 0, a zero vector or colour, a null image.
        template<class T>
        T ZeroValue()
        {
            // The maths types get an explicit zero so that the result does not rest on what their
            // default constructors leave in the components. For the other types,
            // value-initialisation is enough.
            if constexpr (std::is_same_v<T, VQ::Vector2> || std::is_same_v<T, VQ::Vector3> || std::is_same_v<T, VQ::Vector4> ||
                std::is_same_v<T, VQ::Color>)
            {
                return T::CreateZero();
            }
            else
            {
                return T{};
            }
        }

        //! What `call` answers when `context` is the live context wrapper; `fallback`, with the report, when a script
        //! kept the wrapper past its call.
        template<class Context, class Call>
        std::invoke_result_t<Call> CallIfLive(const Context* context, const char* operation, std::invoke_result_t<Call> fallback, Call&& call)
        {
            // This test must come before the call, because the callables passed in go through the
            // context pointer. The fallback is an ordinary argument and is built even when the
            // context is live, so it has to be cheap and must not read the context.
            if (!CallScope::IsLiveContext(context, operation))
            {
                return fallback;
            }
            return call();
        }

        //! The property value a script's argument becomes.
        template<class T>
        MaterialPropertyValue ToPropertyValue(const T& value)
        {
            // A property stores an image as an Instance, so the raw pointer is wrapped here, and
            // the stored value then holds a reference of its own. A null pointer becomes an empty
            // Instance.
            if constexpr (std::is_same_v<T, Image*>)
            {
                return MaterialPropertyValue(VQ::Data::Instance<Image>(value));
            }
            else
            {
                return MaterialPropertyValue(value);
            }
        }
    } // namespace

    // ---- Reading properties ----

    ReadMaterialPropertyValues::ReadMaterialPropertyValues(
        MaterialFunctorAPI::ReadMaterialPropertyValues* underlyingPropertyValues, const MaterialNameContext* materialNameContext)
        : m_materialNameContext(materialNameContext)
        , m_underlyingPropertyValues(underlyingPropertyValues)
    {
    }

    // Turns a script's name into an index, reporting a miss under functionName. A missing layout
    // counts as a miss too. The result may be invalid, so callers must test it before using it.
    MaterialPropertyIndex ReadMaterialPropertyValues::GetMaterialPropertyIndex(const VQStd::string& name, const char* functionName) const
    {
        VQ::Name propertyId(name);
        // Rewrites propertyId in place, so both the lookup and the error text below use the
        // contextualised name, not the one the script wrote.
        m_materialNameContext->ContextualizeProperty(propertyId);
        const MaterialPropertiesLayout* layout = m_underlyingPropertyValues->GetMaterialPropertiesLayout();
        const MaterialPropertyIndex index = layout ? layout->FindPropertyIndex(propertyId) : MaterialPropertyIndex();
        if (!index.IsValid())
        {
            LuaScriptUtilities::Error(VQStd::string::format("%s() could not find property '%s'", functionName, propertyId.GetCStr()));
        }
        return index;
    }

    // Does not check the index. The overload that takes a name calls this only after its lookup
    // gave a valid one.
    const MaterialPropertyValue& ReadMaterialPropertyValues::GetMaterialPropertyValue(MaterialPropertyIndex index) const
    {
        return m_underlyingPropertyValues->GetMaterialPropertyValue(index);
    }

    // Nothing is converted between types. If a property holds the float 2.5 and a script reads it
    // through the int version, the stored type does not match int32_t, the wrong data type is
    // reported and the script gets 0. An unknown name or an invalid value ends in the same zero,
    // each with its own report.
    template<class T>
    T ReadMaterialPropertyValues::GetMaterialPropertyValue(const VQStd::string& name) const
    {
        const MaterialPropertyIndex index = GetMaterialPropertyIndex(name, "GetMaterialPropertyValue");
        if (!index.IsValid())
        {
            return ZeroValue<T>();
        }
        const MaterialPropertyValue& value = GetMaterialPropertyValue(index);
        using Stored = StoredType<T>;
        // The test uses the stored type: a request for Image* has to look for an Instance of
        // Image, since the raw pointer type is not what the property holds.
        if (value.Is<Stored>())
        {
            if constexpr (std::is_same_v<T, Image*>)
            {
                // The property keeps its reference; the script's pointer adds none.
                Image* image = value.GetValue<Stored>().get();
                if (image)
                {
                    // Remembered so that SetInternalMaterialPropertyValue can tell this pointer
                    // from one kept from an earlier call. Reading the same image twice lists it
                    // twice, which does not affect the search. As this method is const, the list
                    // has to be a mutable member.
                    m_imagesHandedOut.push_back(image);
                }
                return image;
            }
            else
            {
                return value.GetValue<Stored>();
            }
        }
        // An empty value would also fail the type test above, so it is singled out here to keep
        // the report from blaming the script's choice of type.
        if (!value.IsValid())
        {
            LuaScriptUtilities::Error(VQStd::string::format("GetMaterialPropertyValue() got invalid value for property '%s'", name.c_str()));
        }
        else
        {
            LuaScriptUtilities::Error(
                VQStd::string::format("GetMaterialPropertyValue() accessed property '%s' using the wrong data type.", name.c_str()));
        }
        return ZeroValue<T>();
    }

    // Compares addresses and never follows the pointer, so it can be asked about an image that no
    // longer exists. The list belongs to this wrapper, and LuaMaterialFunctor builds a new wrapper
    // for each script run, so images from earlier runs are not in it.
    bool ReadMaterialPropertyValues::HandedOut(const Image* image) const
    {
        return std::find(m_imagesHandedOut.begin(), m_imagesHandedOut.end(), image) != m_imagesHandedOut.end();
    }

    // Repeats the lookup instead of calling GetMaterialPropertyIndex, because that one reports a
    // miss as an error. Here a missing property is a normal answer, and a script can probe for
    // optional ones quietly.
    bool ReadMaterialPropertyValues::HasMaterialProperty(const VQStd::string& name) const
    {
        VQ::Name propertyId(name);
        m_materialNameContext->ContextualizeProperty(propertyId);
        const MaterialPropertiesLayout* layout = m_underlyingPropertyValues->GetMaterialPropertiesLayout();
        return layout && layout->FindPropertyIndex(propertyId).IsValid();
    }

    namespace
    {
        // A free function taking the context as self, because the script calls the method on the
        // context while the work is done by the reader inside it. T appears only in the return
        // type and so must be named explicitly. The report for a stale context uses the method
        // name without its type suffix.
        template<class Context, class T>
        T ForwardGetMaterialPropertyValue(Context* self, const VQStd::string& name)
        {
            return CallIfLive(self, "GetMaterialPropertyValue", ZeroValue<T>(),
                [&] { return self->GetReadMaterialPropertyValues().template GetMaterialPropertyValue<T>(name); });
        }

        // A context used past its call answers false, just like a missing property, but with a
        // report.
        template<class Context>
        bool ForwardHasMaterialProperty(Context* self, const VQStd::string& name)
        {
            return CallIfLive(self, "HasMaterialProperty", false,
                [&] { return self->GetReadMaterialPropertyValues().HasMaterialProperty(name); });
        }
    } // namespace

    // Context can be any class that has GetReadMaterialPropertyValues(). The C++ type is part of
    // the script name, as T cannot be deduced from the arguments. The uint and enum names bind the
    // same function, so a script reads an enum property as its number.
    template<class Context>
    void ReadMaterialPropertyValues::ReflectSubclass(VQ::BehaviorContext::ClassBuilder<Context>& builder)
    {
        builder->Method("GetMaterialPropertyValue_bool", &ForwardGetMaterialPropertyValue<Context, bool>)
            ->Method("GetMaterialPropertyValue_int", &ForwardGetMaterialPropertyValue<Context, int32_t>)
            ->Method("GetMaterialPropertyValue_uint", &ForwardGetMaterialPropertyValue<Context, uint32_t>)
            ->Method("GetMaterialPropertyValue_enum", &ForwardGetMaterialPropertyValue<Context, uint32_t>)
            ->Method("GetMaterialPropertyValue_float", &ForwardGetMaterialPropertyValue<Context, float>)
            ->Method("GetMaterialPropertyValue_Vector2", &ForwardGetMaterialPropertyValue<Context, VQ::Vector2>)
            ->Method("GetMaterialPropertyValue_Vector3", &ForwardGetMaterialPropertyValue<Context, VQ::Vector3>)
            ->Method("GetMaterialPropertyValue_Vector4", &ForwardGetMaterialPropertyValue<Context, VQ::Vector4>)
            ->Method("GetMaterialPropertyValue_Color", &ForwardGetMaterialPropertyValue<Context, VQ::Color>)
            ->Method("GetMaterialPropertyValue_Image", &ForwardGetMaterialPropertyValue<Context, Image*>)
            ->Method("HasMaterialProperty", &ForwardHasMaterialProperty<Context>);
    }

    // ---- Configuring shaders ----

    ConfigureShaders::ConfigureShaders(MaterialFunctorAPI::ConfigureShaders* underlyingConfigureShaders,
        const MaterialNameContext* materialNameContext, CommonRuntimeConfiguration* commonRuntimeConfiguration)
        : m_underlyingConfigureShaders(underlyingConfigureShaders)
        , m_commonRuntimeConfiguration(commonRuntimeConfiguration)
        , m_materialNameContext(materialNameContext)
    {
    }

    // The option is set by number: true becomes 1 and false becomes 0. The name is contextualised
    // first, as in the other two setters.
    bool ConfigureShaders::SetShaderOptionValue_bool(const VQStd::string& name, bool value)
    {
        return m_underlyingConfigureShaders->SetShaderOptionValue(
            m_materialNameContext->GetContextualizedShaderOption(VQ::Name(name)), ShaderOptionValue(value ? 1u : 0u));
    }

    // The number is passed on without a range check here; the returned flag is the underlying
    // context's answer.
    bool ConfigureShaders::SetShaderOptionValue_uint(const VQStd::string& name, uint32_t value)
    {
        return m_underlyingConfigureShaders->SetShaderOptionValue(
            m_materialNameContext->GetContextualizedShaderOption(VQ::Name(name)), ShaderOptionValue(value));
    }

    // Only the option's name is contextualised. The value's name is used exactly as the script
    // wrote it.
    bool ConfigureShaders::SetShaderOptionValue_enum(const VQStd::string& name, const VQStd::string& valueName)
    {
        return m_underlyingConfigureShaders->SetShaderOptionValue(
            m_materialNameContext->GetContextualizedShaderOption(VQ::Name(name)), VQ::Name(valueName));
    }

    std::size_t ConfigureShaders::GetShaderCount() const
    {
        return m_underlyingConfigureShaders->GetShaderCount();
    }

    // The index is taken as a double, the form of a plain Lua number, so that an unusable one can
    // be reported with its own text instead of being cut to an integer on the way in. Indices
    // start at 0, unlike Lua tables: with three shaders, 0, 1 and 2 are accepted, while 3 and 1.5
    // are reported and give an empty item.
    ShaderItem ConfigureShaders::GetShader(double index)
    {
        const std::optional<std::size_t> whole = LuaScriptUtilities::WholeNumber<std::size_t>(index);
        if (!whole || *whole >= GetShaderCount())
        {
            LuaScriptUtilities::Error(VQStd::string::format("GetShader(%s) is invalid.", LuaScriptUtilities::NumberText(index).c_str()));
            return ShaderItem();
        }
        // The item gets the address of the element inside the collection, not a copy, so changes
        // made through it reach the material's own shader item. It also gets the runtime
        // configuration shared by this context.
        return ShaderItem(&(*m_underlyingConfigureShaders->GetShaderCollection())[*whole], m_commonRuntimeConfiguration);
    }

    // The tag is looked up as written, without the name context. It is tested first so that an
    // unknown tag ends in a report and an empty item and never reaches the collection's index
    // operator.
    ShaderItem ConfigureShaders::GetShaderByTag(const VQStd::string& shaderTag)
    {
        const VQ::Name tag(shaderTag);
        ShaderCollection& shaders = *m_underlyingConfigureShaders->GetShaderCollection();
        if (!shaders.HasShaderTag(tag))
        {
            LuaScriptUtilities::Error(VQStd::string::format(
                "GetShaderByTag('%s') is invalid: Could not find a shader with the tag '%s'.", shaderTag.c_str(), shaderTag.c_str()));
            return ShaderItem();
        }
        return ShaderItem(&shaders[tag], m_commonRuntimeConfiguration);
    }

    // Gives the script a way to test for a tag without the error that GetShaderByTag reports for
    // an unknown one.
    bool ConfigureShaders::HasShaderWithTag(const VQStd::string& shaderTag) const
    {
        return m_underlyingConfigureShaders->GetShaderCollection()->HasShaderTag(VQ::Name(shaderTag));
    }

    namespace
    {
        // This forwarder and those below serve any context that has GetConfigureShaders(). Each
        // answers a stale context with the value its method uses for failure, so a script needs
        // only one check.
        template<class Context>
        bool ForwardSetShaderOptionValueBool(Context* self, const VQStd::string& name, bool value)
        {
            return CallIfLive(self, "SetShaderOptionValue_bool", false,
                [&] { return self->GetConfigureShaders().SetShaderOptionValue_bool(name, value); });
        }
        template<class Context>
        bool ForwardSetShaderOptionValueUint(Context* self, const VQStd::string& name, uint32_t value)
        {
            return CallIfLive(self, "SetShaderOptionValue_uint", false,
                [&] { return self->GetConfigureShaders().SetShaderOptionValue_uint(name, value); });
        }
        template<class Context>
        bool ForwardSetShaderOptionValueEnum(Context* self, const VQStd::string& name, const VQStd::string& valueName)
        {
            return CallIfLive(self, "SetShaderOptionValue_enum", false,
                [&] { return self->GetConfigureShaders().SetShaderOptionValue_enum(name, valueName); });
        }
        // With 0 as the fallback, a script that loops from 0 to the count minus 1 on a stale
        // context does not enter the loop.
        template<class Context>
        std::size_t ForwardGetShaderCount(Context* self)
        {
            return CallIfLive(self, "GetShaderCount", 0, [&] { return self->GetConfigureShaders().GetShaderCount(); });
        }
        // The empty fallback item is the same result GetShader gives for a bad index.
        template<class Context>
        ShaderItem ForwardGetShader(Context* self, double index)
        {
            return CallIfLive(self, "GetShader", ShaderItem(), [&] { return self->GetConfigureShaders().GetShader(index); });
        }
        template<class Context>
        ShaderItem ForwardGetShaderByTag(Context* self, const VQStd::string& shaderTag)
        {
            return CallIfLive(self, "GetShaderByTag", ShaderItem(), [&] { return self->GetConfigureShaders().GetShaderByTag(shaderTag); });
        }
        template<class Context>
        bool ForwardHasShaderWithTag(Context* self, const VQStd::string& shaderTag)
        {
            return CallIfLive(self, "HasShaderWithTag", false, [&] { return self->GetConfigureShaders().HasShaderWithTag(shaderTag); });
        }
    } // namespace

    // Used by the two runtime contexts. The editor context does not call it, so editor scripts
    // have no shader methods.
    template<class Context>
    void ConfigureShaders::ReflectSubclass(VQ::BehaviorContext::ClassBuilder<Context>& builder)
    {
        builder->Method("SetShaderOptionValue_bool", &ForwardSetShaderOptionValueBool<Context>)
            ->Method("SetShaderOptionValue_uint", &ForwardSetShaderOptionValueUint<Context>)
            ->Method("SetShaderOptionValue_enum", &ForwardSetShaderOptionValueEnum<Context>)
            ->Method("GetShaderCount", &ForwardGetShaderCount<Context>)
            ->Method("GetShader", &ForwardGetShader<Context>)
            ->Method("GetShaderByTag", &ForwardGetShaderByTag<Context>)
            ->Method("HasShaderWithTag", &ForwardHasShaderWithTag<Context>);
    }

    // ---- Runtime context ----

    RuntimeContext::RuntimeContext(MaterialFunctorAPI::RuntimeContext& runtimeContextImpl,
        const MaterialPropertyFlags* materialPropertyDependencies, const MaterialNameContext* materialNameContext)
        : m_callScope(this)
        , m_commonRuntimeConfiguration(runtimeContextImpl.GetMaterialPropertyPsoHandling(), materialPropertyDependencies,
              runtimeContextImpl.GetMaterialPropertiesLayout())
        , m_readMaterialPropertyValues(&runtimeContextImpl, materialNameContext)
        , m_configureShaders(&runtimeContextImpl, materialNameContext, &m_commonRuntimeConfiguration)
        , m_runtimeContextImpl(&runtimeContextImpl)
        , m_materialNameContext(materialNameContext)
    {
    }

    // The name is contextualised as a shader resource group input before the parameter is set.
    // When the context has no shader parameter object the answer is false, without a report.
    template<class T>
    bool RuntimeContext::SetShaderParameterValue(const VQStd::string& name, const T& value)
    {
        MaterialShaderParameter* parameter = m_runtimeContextImpl->GetMaterialShaderParameter();
        if (!parameter)
        {
            return false;
        }
        return parameter->SetParameter(m_materialNameContext->GetContextualizedSrgInput(name), value);
    }

    template<class T>
    bool RuntimeContext::SetInternalMaterialPropertyValue(const VQStd::string& name, const T& value)
    {
        // A null image passes, so a script can clear the property. Any other pointer must have
        // been read through this wrapper. The test has to come before ToPropertyValue, because
        // wrapping the pointer in an Instance takes a reference and so touches the image itself.
        if constexpr (std::is_same_v<T, Image*>)
        {
            // A script can only get images by reading them; one kept from an earlier call may be gone.
            if (value && !m_readMaterialPropertyValues.HandedOut(value))
            {
                LuaScriptUtilities::Error(
                    "SetInternalMaterialPropertyValue_Image() was given an image that was not read in this call.");
                return false;
            }
        }
        return m_runtimeContextImpl->SetInternalMaterialPropertyValue(VQ::Name(name), ToPropertyValue(value));
    }

    namespace
    {
        template<class T>
        bool ForwardSetShaderParameterValue(RuntimeContext* self, const VQStd::string& name, const T& value)
        {
            return CallIfLive(self, "SetShaderParameterValue", false, [&] { return self->SetShaderParameterValue(name, value); });
        }
        // The inner call deduces T again from the argument, so an Image* arrives as Image* and
        // meets the check that it was handed out in this call.
        template<class T>
        bool ForwardSetInternalMaterialPropertyValue(RuntimeContext* self, const VQStd::string& name, T value)
        {
            return CallIfLive(self, "SetInternalMaterialPropertyValue", false,
                [&] { return self->SetInternalMaterialPropertyValue(name, value); });
        }

        //! The ten shader-parameter setters under one prefix; the runtime context offers them under two.
        void ReflectShaderParameterSetters(VQ::BehaviorContext::ClassBuilder<RuntimeContext>& builder, const VQStd::string& prefix)
        {
            // The script name is the prefix plus the type: "SetShaderConstant_" gives
            // "SetShaderConstant_Matrix3x3". The joined strings are temporaries that live until
            // the end of this chained statement, so the character pointers are good only during
            // it.
            builder->Method((prefix + "bool").c_str(), &ForwardSetShaderParameterValue<bool>)
                ->Method((prefix + "int").c_str(), &ForwardSetShaderParameterValue<int32_t>)
                ->Method((prefix + "uint").c_str(), &ForwardSetShaderParameterValue<uint32_t>)
                ->Method((prefix + "float").c_str(), &ForwardSetShaderParameterValue<float>)
                ->Method((prefix + "Vector2").c_str(), &ForwardSetShaderParameterValue<VQ::Vector2>)
                ->Method((prefix + "Vector3").c_str(), &ForwardSetShaderParameterValue<VQ::Vector3>)
                ->Method((prefix + "Vector4").c_str(), &ForwardSetShaderParameterValue<VQ::Vector4>)
                ->Method((prefix + "Color").c_str(), &ForwardSetShaderParameterValue<VQ::Color>)
                ->Method((prefix + "Matrix3x3").c_str(), &ForwardSetShaderParameterValue<VQ::Matrix3x3>)
                ->Method((prefix + "Matrix4x4").c_str(), &ForwardSetShaderParameterValue<VQ::Matrix4x4>);
        }
    } // namespace

    void RuntimeContext::Reflect(VQ::BehaviorContext* context)
    {
        if (!context)
        {
            return;
        }
        auto builder = context->Class<RuntimeContext>("LuaMaterialFunctorAPI::RuntimeContext");
        ReflectShaderParameterSetters(builder, "SetShaderParameterValue_");
        // Both prefixes bind the same functions. A stale call made through a SetShaderConstant_
        // name is therefore reported as SetShaderParameterValue.
        ReflectShaderParameterSetters(builder, "SetShaderConstant_");
        // As with reading, the uint and enum names share one function, so an enum property is set
        // by its number.
        builder->Method("SetInternalMaterialPropertyValue_bool", &ForwardSetInternalMaterialPropertyValue<bool>)
            ->Method("SetInternalMaterialPropertyValue_int", &ForwardSetInternalMaterialPropertyValue<int32_t>)
            ->Method("SetInternalMaterialPropertyValue_uint", &ForwardSetInternalMaterialPropertyValue<uint32_t>)
            ->Method("SetInternalMaterialPropertyValue_enum", &ForwardSetInternalMaterialPropertyValue<uint32_t>)
            ->Method("SetInternalMaterialPropertyValue_float", &ForwardSetInternalMaterialPropertyValue<float>)
            ->Method("SetInternalMaterialPropertyValue_Vector2", &ForwardSetInternalMaterialPropertyValue<VQ::Vector2>)
            ->Method("SetInternalMaterialPropertyValue_Vector3", &ForwardSetInternalMaterialPropertyValue<VQ::Vector3>)
            ->Method("SetInternalMaterialPropertyValue_Vector4", &ForwardSetInternalMaterialPropertyValue<VQ::Vector4>)
            ->Method("SetInternalMaterialPropertyValue_Color", &ForwardSetInternalMaterialPropertyValue<VQ::Color>)
            ->Method("SetInternalMaterialPropertyValue_Image", &ForwardSetInternalMaterialPropertyValue<Image*>);
        // These add to the class already opened above; no separate script class is made for the
        // two helpers.
        ReadMaterialPropertyValues::ReflectSubclass(builder);
        ConfigureShaders::ReflectSubclass(builder);
    }

    // ---- Pipeline runtime context ----

    PipelineRuntimeContext::PipelineRuntimeContext(MaterialFunctorAPI::PipelineRuntimeContext& runtimeContextImpl,
        const MaterialPropertyFlags* materialPropertyDependencies, const MaterialNameContext* materialNameContext)
        : m_callScope(this)
        , m_commonRuntimeConfiguration(runtimeContextImpl.GetMaterialPropertyPsoHandling(), materialPropertyDependencies,
              runtimeContextImpl.GetMaterialPropertiesLayout())
        , m_readMaterialPropertyValues(&runtimeContextImpl, materialNameContext)
        , m_configureShaders(&runtimeContextImpl, materialNameContext, &m_commonRuntimeConfiguration)
    {
    }

    // Pipeline scripts can read properties and configure shaders, but are given no setters for
    // shader parameters or internal properties.
    void PipelineRuntimeContext::Reflect(VQ::BehaviorContext* context)
    {
        if (!context)
        {
            return;
        }
        auto builder = context->Class<PipelineRuntimeContext>("PipelineRuntimeContext");
        ReadMaterialPropertyValues::ReflectSubclass(builder);
        ConfigureShaders::ReflectSubclass(builder);
    }

    // ---- Editor context ----

    EditorContext::EditorContext(MaterialFunctorAPI::EditorContext& editorContextImpl, const MaterialNameContext* materialNameContext)
        : m_callScope(this)
        , m_readMaterialPropertyValues(&editorContextImpl, materialNameContext)
        , m_editorContextImpl(&editorContextImpl)
        , m_materialNameContext(materialNameContext)
    {
    }

    namespace
    {
        //! False, with a report, for a number from the script that names none of the visibilities: stored, the
        //! editor would be handed a visibility it cannot show.
        bool IsVisibility(uint32_t visibility, std::initializer_list<uint32_t> members, const char* operation)
        {
            // The caller lists the accepted values because the two visibility enums differ: a
            // property may be Enabled, Disabled or Hidden, a group only Enabled or Hidden.
            if (std::find(members.begin(), members.end(), visibility) != members.end())
            {
                return true;
            }
            LuaScriptUtilities::Error(
                VQStd::string::format("%s() was given the visibility %u, which names no visibility.", operation, static_cast<unsigned>(visibility)));
            return false;
        }
    } // namespace

    // Bound to the script directly as a member, without a forwarder, so it has to make the
    // live-context check itself. The same holds for the description and group setters.
    bool EditorContext::SetMaterialPropertyVisibility(const VQStd::string& name, uint32_t visibility)
    {
        return CallIfLive(this, "SetMaterialPropertyVisibility", false,
            [&]
            {
                // The && keeps the order: the number is cast to the enum and handed to the editor
                // only after it was found among the listed values. A refused number leaves the
                // visibility as it was.
                return IsVisibility(visibility,
                           { uint32_t(MaterialPropertyVisibility::Enabled), uint32_t(MaterialPropertyVisibility::Disabled),
                               uint32_t(MaterialPropertyVisibility::Hidden) },
                           "SetMaterialPropertyVisibility") &&
                    m_editorContextImpl->SetMaterialPropertyVisibility(
                        m_materialNameContext->GetContextualizedProperty(VQ::Name(name)), static_cast<MaterialPropertyVisibility>(visibility));
            });
    }

    // The description is passed through as the script gave it; only the property name is
    // contextualised.
    bool EditorContext::SetMaterialPropertyDescription(const VQStd::string& name, const VQStd::string& description)
    {
        return CallIfLive(this, "SetMaterialPropertyDescription", false,
            [&] { return m_editorContextImpl->SetMaterialPropertyDescription(m_materialNameContext->GetContextualizedProperty(VQ::Name(name)), description); });
    }

    // The group's name goes through the same contextualising call as a property name.
    bool EditorContext::SetMaterialPropertyGroupVisibility(const VQStd::string& name, uint32_t visibility)
    {
        return CallIfLive(this, "SetMaterialPropertyGroupVisibility", false,
            [&]
            {
                return IsVisibility(visibility,
                           { uint32_t(MaterialPropertyGroupVisibility::Enabled), uint32_t(MaterialPropertyGroupVisibility::Hidden) },
                           "SetMaterialPropertyGroupVisibility") &&
                    m_editorContextImpl->SetMaterialPropertyGroupVisibility(
                        m_materialNameContext->GetContextualizedProperty(VQ::Name(name)), static_cast<MaterialPropertyGroupVisibility>(visibility));
            });
    }

    namespace
    {
        // The enumerator's number is the index into the table, so the order of the names must
        // follow the order of Range. An enumerator added there needs its name added here, or the
        // index runs past the end.
        const char* RangeOperationName(EditorContext::Range which)
        {
            static constexpr const char* Names[] = { "SetMaterialPropertyMinValue", "SetMaterialPropertyMaxValue",
                "SetMaterialPropertySoftMinValue", "SetMaterialPropertySoftMaxValue" };
            return Names[static_cast<int>(which)];
        }
    } // namespace

    // One body for the four limits. Which is fixed at compile time, so each instantiation contains
    // just one of the calls below. An unknown property is already reported by the lookup, under
    // the name of the limit's setter, so false is returned here without a second report.
    template<EditorContext::Range Which, class T>
    bool EditorContext::SetMaterialPropertyRange(const VQStd::string& name, T value)
    {
        const MaterialPropertyIndex index = m_readMaterialPropertyValues.GetMaterialPropertyIndex(name, RangeOperationName(Which));
        if (!index.IsValid())
        {
            return false;
        }
        // The value takes the type of the script method used, such as float for the _float
        // version. It is not compared with the property's own type here.
        const MaterialPropertyValue propertyValue(value);
        if constexpr (Which == Range::Min)
        {
            return m_editorContextImpl->SetMaterialPropertyMinValue(index, propertyValue);
        }
        else if constexpr (Which == Range::Max)
        {
            return m_editorContextImpl->SetMaterialPropertyMaxValue(index, propertyValue);
        }
        else if constexpr (Which == Range::SoftMin)
        {
            return m_editorContextImpl->SetMaterialPropertySoftMinValue(index, propertyValue);
        }
        else
        {
            // This branch takes whatever the tests above did not, which is SoftMax. A new Range
            // enumerator would land here without a compile error, so it needs a branch of its own.
            return m_editorContextImpl->SetMaterialPropertySoftMaxValue(index, propertyValue);
        }
    }

    namespace
    {
        template<EditorContext::Range Which, class T>
        bool ForwardSetMaterialPropertyRange(EditorContext* self, const VQStd::string& name, T value)
        {
            return CallIfLive(self, RangeOperationName(Which), false,
                [&] { return self->template SetMaterialPropertyRange<Which, T>(name, value); });
        }

        // Registers three numeric versions of one limit, for example
        // SetMaterialPropertyMinValue_int, _uint and _float. The name passed in should match the
        // one RangeOperationName gives for Which, since that is the name scripts see in reports.
        template<EditorContext::Range Which>
        void ReflectRangeSetters(VQ::BehaviorContext::ClassBuilder<EditorContext>& builder, const VQStd::string& name)
        {
            builder->Method((name + "_int").c_str(), &ForwardSetMaterialPropertyRange<Which, int32_t>)
                ->Method((name + "_uint").c_str(), &ForwardSetMaterialPropertyRange<Which, uint32_t>)
                ->Method((name + "_float").c_str(), &ForwardSetMaterialPropertyRange<Which, float>);
        }
    } // namespace

    void EditorContext::Reflect(VQ::BehaviorContext* context)
    {
        if (!context)
        {
            return;
        }
        auto builder = context->Class<EditorContext>("LuaMaterialFunctorAPI::EditorContext");
        // These members can be bound as they are because they check for a live context themselves,
        // while the range setters below go through a forwarder that does it for them.
        builder->Method("SetMaterialPropertyVisibility", &EditorContext::SetMaterialPropertyVisibility)
            ->Method("SetMaterialPropertyDescription", &EditorContext::SetMaterialPropertyDescription);
        ReflectRangeSetters<Range::Min>(builder, "SetMaterialPropertyMinValue");
        ReflectRangeSetters<Range::Max>(builder, "SetMaterialPropertyMaxValue");
        ReflectRangeSetters<Range::SoftMin>(builder, "SetMaterialPropertySoftMinValue");
        ReflectRangeSetters<Range::SoftMax>(builder, "SetMaterialPropertySoftMaxValue");
        builder->Method("SetMaterialPropertyGroupVisibility", &EditorContext::SetMaterialPropertyGroupVisibility);
        // Editor scripts share the property readers with the runtime contexts, including the rule
        // that a failed read gives zero.
        ReadMaterialPropertyValues::ReflectSubclass(builder);
    }
} // namespace VQ::RPI::LuaMaterialFunctorAPI
