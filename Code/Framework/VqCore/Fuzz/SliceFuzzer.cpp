// libFuzzer entry point for slice files: any bytes, read as an object stream
// with entities, data patches, slice components and slice metadata records
// reflected, must load or fail with a report, never crash or leak. The
// version converters of older slice references and metadata records run on
// whatever the input holds. Every root that loads is written back in each of
// the three forms, and the reader must take back what the writer wrote.

#include "QuietTrace.h"

#include <VqCore/Component/Entity.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
    using VQ::ObjectStream;
    using VQ::SerializeContext;
    using VQ::Uuid;
    using Bytes = VQ::IO::ByteContainerStream::Container;

    SerializeContext& Context()
    {
        static VqFuzz::QuietTrace trace;
        static SerializeContext* context = []()
        {
            auto* built = new SerializeContext(true, false);
            VQ::Entity::Reflect(built);
            VQ::DataPatch::Reflect(built);
            VQ::SliceComponent::Reflect(built);
            VQ::SliceMetadataInfoComponent::Reflect(built);
            // The container older slice references kept their instances in, so that their converter runs.
            VQ::SerializeGenericTypeInfo<VQStd::vector<VQ::SliceComponent::SliceInstance>>::GetGenericInfo()->Reflect(built);
            return built;
        }();
        return *context;
    }

    using Roots = std::vector<std::pair<void*, Uuid>>;

    bool Load(Bytes& bytes, Roots& roots)
    {
        VQ::IO::ByteContainerStream stream(&bytes);
        return ObjectStream::LoadBlocking(&stream, Context(),
            [&roots](void* object, const Uuid& typeId, SerializeContext*) { roots.emplace_back(object, typeId); });
    }

    void Destroy(Roots& roots)
    {
        for (const auto& [object, typeId] : roots)
        {
            const VQ::Serialize::ClassData* classData = Context().FindClassData(typeId);
            if (!classData || !classData->m_factory)
            {
                std::abort(); // the reader handed over a root it could not have made
            }
            classData->m_factory->Destroy(object);
        }
        roots.clear();
    }

    void CheckRoundTrip(const Roots& roots)
    {
        for (const ObjectStream::StreamType type : { ObjectStream::StreamBinary, ObjectStream::StreamXml, ObjectStream::StreamJson })
        {
            Bytes written;
            VQ::IO::ByteContainerStream stream(&written);
            ObjectStream* writer = ObjectStream::Create(&stream, Context(), type);
            bool complete = true;
            for (const auto& [object, typeId] : roots)
            {
                complete = writer->WriteClass(object, typeId) && complete;
            }
            if (!writer->Finalize() || !complete)
            {
                continue; // a value the form cannot hold is reported by the writer and left out
            }
            Roots again;
            if (!Load(written, again) || again.size() != roots.size())
            {
                if (std::getenv("VQ_FUZZ_VERBOSE"))
                {
                    std::fwrite(written.data(), 1, written.size(), stderr);
                }
                std::abort(); // the reader refused what the writer wrote
            }
            Destroy(again);
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, data + size);
    Roots roots;
    const bool loaded = Load(bytes, roots);
    if (loaded && !roots.empty())
    {
        CheckRoundTrip(roots);
    }
    Destroy(roots);
    return 0;
}
