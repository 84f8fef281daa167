// libFuzzer entry point for the known-driver settings: any text, read as the
// JSON object of the driver-info key, must load into a validator or be
// refused with a report, and the validator must then judge an adapter of every
// vendor without crashing. The same text, as a version or a semantic, must
// convert or parse without touching memory outside its buffers.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"

#include <Lumora/RHI.Reflect/PhysicalDeviceDriverInfoSerializer.h>
#include <Lumora/RHI.Reflect/ShaderSemantic.h>

#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
    struct Contexts
    {
        Contexts()
        {
            VQ::RHI::ReflectVendorIdEnums(&m_serialize);
            VQ::RHI::PhysicalDeviceDriverValidator::Reflect(&m_serialize);
            VQ::JsonSystemComponent::Reflect(&m_registration);
            VQ::RHI::PhysicalDeviceDriverInfo::Reflect(&m_registration);
        }

        VQ::SerializeContext m_serialize{ true, false };
        VQ::JsonRegistrationContext m_registration;
    };

    constexpr VQ::RHI::VendorId s_vendors[] = { VQ::RHI::VendorId::Unknown, VQ::RHI::VendorId::Intel, VQ::RHI::VendorId::nVidia,
        VQ::RHI::VendorId::AMD, VQ::RHI::VendorId::Qualcomm, VQ::RHI::VendorId::Samsung, VQ::RHI::VendorId::ARM, VQ::RHI::VendorId::Warp,
        VQ::RHI::VendorId::Apple };
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static VqFuzz::QuietTrace trace;
    VQ::NameDictionary::Create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Contexts contexts;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (VQ::RHI::VendorId vendor : s_vendors)
    {
        VQ::RHI::ConvertDriverVersion(vendor, text);
    }
    const VQ::RHI::ShaderSemantic semantic = VQ::RHI::ShaderSemantic::Parse(text);
    if (semantic.ToString().size() > size + 10)
    {
        std::abort(); // the printed semantic is the text's name and at most a 10-digit index
    }

    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError())
    {
        return 0;
    }
    VQ::JsonDeserializerSettings settings;
    settings.m_serializeContext = &contexts.m_serialize;
    settings.m_registrationContext = &contexts.m_registration;
    VQ::RHI::PhysicalDeviceDriverValidator validator;
    VQ::JsonSerialization::Load(&validator, VQ::RHI::PhysicalDeviceDriverValidator::TYPEINFO_Uuid(), document, settings);
    for (VQ::RHI::VendorId vendor : s_vendors)
    {
        for (std::uint32_t version : { 0u, 536u << 22 | 23u << 14, 0xFFFFFFFFu })
        {
            VQ::RHI::PhysicalDeviceDescriptor adapter;
            adapter.m_vendorId = vendor;
            adapter.m_driverVersion = version;
            validator.ValidateDriverVersion(adapter);
        }
    }
    return 0;
}
