// libFuzzer entry point for the JSON source records of shaders, variant lists
// and resource pools: any text must load into each record or be refused with
// a report, never crash or leak; a record that loads must store again.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"
#include "../../../../../Code/TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <Lumora/RHI/ReflectSystemComponent.h>
#include <Lumora/RPI.Edit/Common/ResourcePoolSourceData.h>
#include <Lumora/RPI.Edit/Shader/ShaderSourceData.h>
#include <Lumora/RPI.Edit/Shader/ShaderVariantListSourceData.h>

#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
    // Both members are constructed before the constructor body runs, so the reflection calls below
    // already have an application whose contexts they can fill.
    struct Setup
    {
        Setup()
        {
            // Comes first because names need the dictionary before anything reflects or creates
            // one.
            VQ::NameDictionary::Create();
            VQ::SerializeContext& serialize = m_application.Serialize();
            VQ::Name::Reflect(&serialize);
            // Names are registered in both contexts because each load and store is handed the
            // pair.
            VQ::Name::Reflect(&m_application.Registration());
            VQ::RHI::ReflectSystemComponent::Reflect(&serialize);
            VQ::RPI::ReflectShaderStageType(&serialize);
            VQ::RPI::ShaderSourceData::Reflect(&serialize);
            VQ::RPI::ShaderVariantListSourceData::Reflect(&serialize);
            VQ::RPI::ResourcePoolSourceData::Reflect(&serialize);
        }
        VqFuzz::QuietTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
    };

    Setup& Instance()
    {
        // Built on the first input and reused by later ones, so reflection runs once per process.
        // The object is never deleted, and the static pointer keeps it reachable for leak
        // checking.
        static Setup* setup = new Setup();
        return *setup;
    }

    // T must be default-constructible and reflected in Setup, since the serializer finds it by its
    // type id.
    template<class T>
    void LoadAndStore(Setup& setup, const rapidjson::Value& root)
    {
        VQ::JsonDeserializerSettings load;
        load.m_serializeContext = &setup.m_application.Serialize();
        load.m_registrationContext = &setup.m_application.Registration();
        T record;
        const auto result = VQ::JsonSerialization::Load(&record, VQ::VqTypeInfo<T>::Uuid(), root, load);
        // Only a halted load stops here; a record loaded with skipped or defaulted fields still
        // goes on to be stored.
        if (result.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted)
        {
            return;
        }
        VQ::JsonSerializerSettings store;
        store.m_serializeContext = load.m_serializeContext;
        store.m_registrationContext = load.m_registrationContext;
        rapidjson::Document document;
        VQ::JsonSerialization::Store(document, document.GetAllocator(), &record, nullptr, VQ::VqTypeInfo<T>::Uuid(), store);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = Instance();
    // The length is passed explicitly because the fuzzer's bytes have no terminating zero.
    auto read = VQ::JsonSerializationUtils::ReadJsonString(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.IsSuccess())
    {
        return 0;
    }
    // Refers into the outcome, which must outlive all three loads; being const, each record type
    // sees the same document.
    const rapidjson::Document& document = read.GetValue();
    LoadAndStore<VQ::RPI::ShaderSourceData>(setup, document);
    LoadAndStore<VQ::RPI::ShaderVariantListSourceData>(setup, document);
    LoadAndStore<VQ::RPI::ResourcePoolSourceData>(setup, document);
    return 0;
}
