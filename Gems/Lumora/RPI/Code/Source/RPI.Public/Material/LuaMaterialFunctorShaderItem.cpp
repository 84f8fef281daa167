/*
 * Gives scripts a handle on one shader item, through which they change its render states, enabled
 * flag, draw list tag and shader options. The constructor records the call scope's current
 * generation, and each scripted operation first goes through IsUsable, which asks whether that
 * generation is still live. A handle that a script keeps for longer therefore stops acting on the
 * item. The option setters for the different value types meet in one template that also checks
 * ownership.
 */
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorShaderItem.h>

#include <Lumora/RPI.Public/Material/LuaMaterialFunctorCallScope.h>
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorRuntimeConfiguration.h>
#include <Lumora/RPI.Public/Material/LuaScriptUtilities.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>

namespace VQ::RPI::LuaMaterialFunctorAPI
{
    ShaderItem::ShaderItem(ShaderCollection::Item* shaderItem, CommonRuntimeConfiguration* commonRuntimeConfiguration)
        : m_commonRuntimeConfiguration(commonRuntimeConfiguration)
        , m_shaderItem(shaderItem)
        , m_generation(CallScope::CurrentGeneration())
    {
    }

    // The pointer checks come first, so the call scope is only asked about a handle that has both
    // an item and a configuration.
    bool ShaderItem::IsUsable(const char* operation) const
    {
        return m_shaderItem && m_commonRuntimeConfiguration && CallScope::IsLive(m_generation, operation);
    }

    RenderStates ShaderItem::GetRenderStatesOverride()
    {
        // The order matters: the configuration is dereferenced only after IsUsable has found it
        // non-null. A refusal returns default RenderStates that are not bound to the item's
        // overlay.
        if (!IsUsable("GetRenderStatesOverride") || !m_commonRuntimeConfiguration->CheckPsoChangesAllowed())
        {
            return RenderStates();
        }
        return RenderStates(m_shaderItem->GetRenderStatesOverlay());
    }

    void ShaderItem::SetEnabled(bool enable)
    {
        if (IsUsable("SetEnabled"))
        {
            m_shaderItem->SetEnabled(enable);
        }
    }

    void ShaderItem::SetDrawListTagOverride(const VQStd::string& drawListTag)
    {
        if (IsUsable("SetDrawListTagOverride"))
        {
            m_shaderItem->SetDrawListTagOverride(VQ::Name(drawListTag));
        }
    }

    template<class Value>
    void ShaderItem::SetShaderOptionValue(const VQStd::string& name, const Value& value)
    {
        if (!IsUsable("SetShaderOptionValue"))
        {
            return;
        }
        ShaderOptionGroup* options = m_shaderItem->GetShaderOptions();
        const ShaderOptionIndex index = options->FindShaderOptionIndex(VQ::Name(name));
        // An unknown name is skipped without a message, so a script may name options that only
        // some shaders have.
        if (!index.IsValid())
        {
            return;
        }
        // The shader has the option here, but the material does not own it, so the write is
        // refused and reported.
        if (!m_shaderItem->MaterialOwnsShaderOption(index))
        {
            LuaScriptUtilities::Error(VQStd::string::format(
                "Shader option '%s' is not owned by the shader '%s'.", name.c_str(), m_shaderItem->GetShaderTag().GetCStr()));
            return;
        }
        options->SetValue(index, value);
    }

    void ShaderItem::SetShaderOptionValue_bool(const VQStd::string& name, bool value)
    {
        SetShaderOptionValue(name, ShaderOptionValue(value ? 1u : 0u));
    }

    void ShaderItem::SetShaderOptionValue_uint(const VQStd::string& name, uint32_t value)
    {
        SetShaderOptionValue(name, ShaderOptionValue(value));
    }

    void ShaderItem::SetShaderOptionValue_enum(const VQStd::string& name, const VQStd::string& valueName)
    {
        // Passes a Name instead of a number, so the option group receives the value by its name.
        SetShaderOptionValue(name, VQ::Name(valueName));
    }

    void ShaderItem::Reflect(VQ::BehaviorContext* context)
    {
        if (!context)
        {
            return;
        }
        context->Class<ShaderItem>("LuaMaterialFunctorAPI::ShaderItem")
            ->Method("GetRenderStatesOverride", &ShaderItem::GetRenderStatesOverride)
            ->Method("SetEnabled", &ShaderItem::SetEnabled)
            ->Method("SetDrawListTagOverride", &ShaderItem::SetDrawListTagOverride)
            ->Method("SetShaderOptionValue_bool", &ShaderItem::SetShaderOptionValue_bool)
            ->Method("SetShaderOptionValue_uint", &ShaderItem::SetShaderOptionValue_uint)
            ->Method("SetShaderOptionValue_enum", &ShaderItem::SetShaderOptionValue_enum);
    }
} // namespace VQ::RPI::LuaMaterialFunctorAPI
