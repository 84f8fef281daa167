// libFuzzer entry point for the object stream reader: any bytes, read as a
// binary, XML or JSON stream (the reader picks the form from the first byte),
// must load or fail with a report, never crash, leak or allocate without bound.
// Every root that loads is written back in each of the three forms, and the
// reader must take back what the writer wrote.

#include "ObjectStreamRoundTrip.h"
#include "QuietTrace.h"

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VQ::ObjectStream;
    using VQ::SerializeContext;
    using VQ::Uuid;
    using VqFuzz::Bytes;

    // A small class set that covers what the reader builds: nested classes,
    // a polymorphic pointer, a self-referencing pointer, strings and containers.
    // The pointed-to classes have class allocators, so that the owners' deletes
    // match the reader's allocations.
    struct Inner
    {
        VQ_TYPE_INFO(Inner, "{8E0B6C11-2D4F-4F6A-9C1E-5B7A3D2E1F01}")
        float m_ratio = 0.0f;
        VQ::s64 m_count = 0;
        bool m_flag = false;
    };
    struct Shape
    {
        VQ_RTTI(Shape, "{8E0B6C11-2D4F-4F6A-9C1E-5B7A3D2E1F02}")
        VQ_CLASS_ALLOCATOR(Shape, VQ::SystemAllocator);
        virtual ~Shape() = default;
        int m_sides = 0;
    };
    struct Square : Shape
    {
        VQ_RTTI(Square, "{8E0B6C11-2D4F-4F6A-9C1E-5B7A3D2E1F03}", Shape)
        VQ_CLASS_ALLOCATOR(Square, VQ::SystemAllocator);
        double m_length = 0.0;
    };
    struct Chain
    {
        VQ_TYPE_INFO(Chain, "{8E0B6C11-2D4F-4F6A-9C1E-5B7A3D2E1F04}")
        VQ_CLASS_ALLOCATOR(Chain, VQ::SystemAllocator);
        ~Chain() { delete m_next; }
        Chain* m_next = nullptr;
        VQ::u8 m_depth = 0;
    };
    struct Outer
    {
        VQ_TYPE_INFO(Outer, "{8E0B6C11-2D4F-4F6A-9C1E-5B7A3D2E1F05}")
        ~Outer()
        {
            delete m_shape;
            delete m_chain;
        }
        Inner m_inner;
        VQStd::string m_name;
        VQStd::vector<int> m_numbers;
        VQStd::vector<Inner> m_inners;
        VQStd::map<VQStd::string, float> m_weights;
        Shape* m_shape = nullptr;
        Chain* m_chain = nullptr;
        Uuid m_id;
    };

    SerializeContext& Context()
    {
        static VqFuzz::QuietTrace trace;
        static SerializeContext* context = []()
        {
            auto* built = new SerializeContext(true, false);
            built->Class<Inner>()->Version(2)->Field("ratio", &Inner::m_ratio)->Field("count", &Inner::m_count)->Field("flag", &Inner::m_flag);
            built->Class<Shape>()->Field("sides", &Shape::m_sides);
            built->Class<Square, Shape>()->Field("length", &Square::m_length);
            built->Class<Chain>()->Field("next", &Chain::m_next)->Field("depth", &Chain::m_depth);
            built->Class<Outer>()
                ->Field("inner", &Outer::m_inner)
                ->Field("name", &Outer::m_name)
                ->Field("numbers", &Outer::m_numbers)
                ->Field("inners", &Outer::m_inners)
                ->Field("weights", &Outer::m_weights)
                ->Field("shape", &Outer::m_shape)
                ->Field("chain", &Outer::m_chain)
                ->Field("id", &Outer::m_id);
            return built;
        }();
        return *context;
    }
} // namespace

// With VQ_FUZZ_WRITE_SEEDS set to a folder, writes one populated graph in each form there and exits:
// the seeds of corpus/ObjectStream were made this way.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("VQ_FUZZ_WRITE_SEEDS");
    if (!folder)
    {
        return 0;
    }
    Outer outer;
    outer.m_inner = { 0.5f, -7, true };
    outer.m_name = "graph";
    outer.m_numbers = { 1, 2, 3 };
    outer.m_inners = { { 1.5f, 2, false }, { -1.0f, 99, true } };
    outer.m_weights = { { "a", 1.0f }, { "b", 2.0f } };
    auto* square = new Square;
    square->m_sides = 4;
    square->m_length = 2.25;
    outer.m_shape = square;
    outer.m_chain = new Chain;
    outer.m_chain->m_depth = 1;
    outer.m_chain->m_next = new Chain;
    outer.m_chain->m_next->m_depth = 2;
    outer.m_id = Uuid::CreateString("{8E0B6C11-2D4F-4F6A-9C1E-5B7A3D2E1FFF}");
    const std::pair<ObjectStream::StreamType, const char*> forms[] = { { ObjectStream::StreamBinary, "graph.bin" },
        { ObjectStream::StreamXml, "graph.xml" }, { ObjectStream::StreamJson, "graph.json" } };
    for (const auto& [type, name] : forms)
    {
        Bytes written;
        VQ::IO::ByteContainerStream stream(&written);
        ObjectStream* writer = ObjectStream::Create(&stream, Context(), type);
        writer->WriteClass(&outer);
        writer->Finalize();
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(written.data()),
            static_cast<std::streamsize>(written.size()));
    }
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VqFuzz::ReadAndWriteBack(Context(), data, size);
    return 0;
}
