// libFuzzer entry point for slice files: any bytes, read as an object stream
// with entities, data patches, slice components and slice metadata records
// reflected, must load or fail with a report, never crash or leak. The
// version converters of older slice references and metadata records run on
// whatever the input holds. Every root that loads is written back in each of
// the three forms, and the reader must take back what the writer wrote.

#include "ObjectStreamRoundTrip.h"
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VqFuzz::ReadAndWriteBack(Context(), data, size);
    return 0;
}
