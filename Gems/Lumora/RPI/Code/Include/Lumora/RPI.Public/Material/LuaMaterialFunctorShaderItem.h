#pragma once
// One shader of a material as a functor script reaches it: the script can
// switch it on or off, send it to another draw list, set options of this one
// shader and, when the material allows pipeline-state changes, edit its
// render-state overlay. Option names are used as given (no name context
// applies); an option the shader lacks is skipped silently, one the material
// does not own is reported and left alone.
//
// An empty item (both pointers null) is what a failed lookup hands out: every
// operation on it does nothing, and its render-state object writes to the
// scratch record. Items are plain values, valid only during the script call
// that obtained them.

#include <Lumora/RPI.Public/Material/LuaMaterialFunctorRenderStates.h>
#include <Lumora/RPI.Reflect/Material/ShaderCollection.h>

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ
{
    class BehaviorContext;
}

namespace VQ::RPI::LuaMaterialFunctorAPI
{
    class CommonRuntimeConfiguration;

    class ShaderItem
    {
    public:
        VQ_TYPE_INFO(ShaderItem, "{F5BF0362-AA43-408A-96A8-6F9980A4CF93}")

        ShaderItem() = default;
        ShaderItem(ShaderCollection::Item* shaderItem, CommonRuntimeConfiguration* commonRuntimeConfiguration);

        //! Registers the class as "LuaMaterialFunctorAPI::ShaderItem".
        static void Reflect(VQ::BehaviorContext* context);

        bool IsEmpty() const { return m_shaderItem == nullptr; }

        RenderStates GetRenderStatesOverride();
        void SetEnabled(bool enable);
        void SetDrawListTagOverride(const VQStd::string& drawListTag);
        void SetShaderOptionValue_bool(const VQStd::string& name, bool value);
        void SetShaderOptionValue_uint(const VQStd::string& name, uint32_t value);
        void SetShaderOptionValue_enum(const VQStd::string& name, const VQStd::string& valueName);

    private:
        template<class Value>
        void SetShaderOptionValue(const VQStd::string& name, const Value& value);

        //! Whether the item points somewhere that still exists; reports `operation` when it is kept from an earlier call.
        bool IsUsable(const char* operation) const;

        CommonRuntimeConfiguration* m_commonRuntimeConfiguration = nullptr;
        ShaderCollection::Item* m_shaderItem = nullptr;
        //! The script call the item was made in.
        uint64_t m_generation = 0;
    };
} // namespace VQ::RPI::LuaMaterialFunctorAPI
