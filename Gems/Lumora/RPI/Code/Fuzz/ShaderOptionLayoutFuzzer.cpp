// libFuzzer entry point for stored shader option layouts: any object stream
// must be refused or load into a layout whose options can then be set,
// read, cleared, defaulted and printed without touching anything outside the
// key, whatever offsets, widths and ranges the stream claims.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"

#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VqFuzz::QuietTrace s_trace;
    static VQ::SerializeContext* s_serialize = []()
    {
        VQ::NameDictionary::Create();
        auto* context = new VQ::SerializeContext();
        VQ::Name::Reflect(context);
        VQ::RPI::ShaderOptionGroupLayout::Reflect(context);
        return context;
    }();

    using namespace VQ::RPI;
    auto layout = ShaderOptionGroupLayout::Create();
    VQ::IO::MemoryStream in(data, size);
    if (!VQ::Utils::LoadObjectFromStreamInPlace(in, s_serialize, VQ::VqTypeInfo<ShaderOptionGroupLayout>::Uuid(), layout.get()))
    {
        return 0;
    }

    ShaderOptionGroup group(ShaderOptionGroup::LayoutPtr(layout.get()));
    const ShaderVariantKey fallback = group.GetShaderVariantKeyFallbackValue();
    group.SetUnspecifiedToDefaultValues();
    for (uint32_t i = 0; i < layout->GetShaderOptionCount(); ++i)
    {
        const ShaderOptionDescriptor& option = layout->GetShaderOption(ShaderOptionIndex(i));
        const ShaderOptionValue value = group.GetValue(ShaderOptionIndex(i));
        group.SetValue(ShaderOptionIndex(i), option.GetMaxValue());
        group.SetValue(ShaderOptionIndex(i), option.GetValueName(value));
        group.ClearValue(ShaderOptionIndex(i));
    }
    (void)group.ToString();
    (void)group.IsFullySpecified();
    // Lookups by name answer only for a layout that arrived finalized.
    if (layout->IsFinalized())
    {
        (void)layout->IsValidShaderVariantKey(fallback);
        for (const ShaderOptionDescriptor& option : layout->GetShaderOptions())
        {
            (void)layout->FindValue(option.GetName(), option.GetDefaultValue());
        }
    }
    return 0;
}
