#pragma once
// The last step of a processing stack: every prefab document of the context
// becomes one spawnable product that takes over the document's entities,
// sorted parents first, with a serializer that writes it as a binary or a
// text (XML) object stream. Because the entities leave their documents, the
// processors that shape entities must come before this one. An entity whose
// components cannot be activated together is left out, reported and marks
// the conversion as failed; the rest of its document is still converted.

#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessor.h>

#include <VqCore/Serialization/ObjectStream.h>

#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    class PrefabDocument;

    class PrefabCatchmentProcessor : public PrefabProcessor
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabCatchmentProcessor, VQ::SystemAllocator);
        VQ_RTTI(VqToolsFramework::Prefab::PrefabConversionUtils::PrefabCatchmentProcessor, "{F71E2FBA-22ED-44C7-B4C8-D2CF4B2C7B97}",
            PrefabProcessor);

        enum class SerializationFormats : std::uint32_t
        {
            Binary = 0,
            Text = 1, //!< XML; so is any unknown value
        };

        ~PrefabCatchmentProcessor() override = default;

        void Process(PrefabProcessorContext& context) override;

        //! The product "<document name>.spawnable" under the context's source uuid.
        static void ProcessPrefab(PrefabProcessorContext& context, PrefabDocument& prefab, VQ::DataStream::StreamType serializationFormat);

        static void Reflect(VQ::ReflectContext* context);

    protected:
        SerializationFormats m_serializationFormat = SerializationFormats::Binary;
    };

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<PrefabCatchmentProcessor::SerializationFormats>)
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{0FBE2482-B514-4256-8716-EA3ECDF8CD49}");
        return s_id;
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<PrefabCatchmentProcessor::SerializationFormats>)
    {
        return VQ::TypeNameString("VqToolsFramework::Prefab::PrefabConversionUtils::PrefabCatchmentProcessor::SerializationFormats");
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
