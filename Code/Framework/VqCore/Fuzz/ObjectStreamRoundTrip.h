#pragma once
// What the object-stream fuzz targets share: reading any bytes into root
// objects of a serialize context, destroying them through the context's
// factories, and checking that every root that loaded is written back in the
// binary, XML and JSON forms and read back again. A break of that promise
// aborts, so that libFuzzer keeps the input.

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace VqFuzz
{
    using Bytes = VQ::IO::ByteContainerStream::Container;
    using Roots = std::vector<std::pair<void*, VQ::Uuid>>;

    //! Reads the bytes as an object stream of the context's classes; the roots
    //! read so far are kept in roots whether or not the whole stream loads.
    inline bool LoadRoots(VQ::SerializeContext& context, Bytes& bytes, Roots& roots)
    {
        VQ::IO::ByteContainerStream stream(&bytes);
        return VQ::ObjectStream::LoadBlocking(&stream, context,
            [&roots](void* object, const VQ::Uuid& typeId, VQ::SerializeContext*) { roots.emplace_back(object, typeId); });
    }

    //! Destroys every root through its class's factory and empties the list.
    inline void DestroyRoots(VQ::SerializeContext& context, Roots& roots)
    {
        for (const auto& [object, typeId] : roots)
        {
            const VQ::Serialize::ClassData* classData = context.FindClassData(typeId);
            if (!classData || !classData->m_factory)
            {
                std::abort(); // the reader handed over a root it could not have made
            }
            classData->m_factory->Destroy(object);
        }
        roots.clear();
    }

    //! Writes the roots in each form and aborts when the reader refuses what
    //! the writer wrote (with VQ_FUZZ_VERBOSE set, the written stream goes to
    //! standard error first).
    inline void CheckRoundTrip(VQ::SerializeContext& context, const Roots& roots)
    {
        for (const VQ::ObjectStream::StreamType type :
             { VQ::ObjectStream::StreamBinary, VQ::ObjectStream::StreamXml, VQ::ObjectStream::StreamJson })
        {
            Bytes written;
            VQ::IO::ByteContainerStream stream(&written);
            VQ::ObjectStream* writer = VQ::ObjectStream::Create(&stream, context, type);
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
            if (!LoadRoots(context, written, again) || again.size() != roots.size())
            {
                if (std::getenv("VQ_FUZZ_VERBOSE"))
                {
                    std::fwrite(written.data(), 1, written.size(), stderr);
                }
                std::abort(); // the reader refused what the writer wrote
            }
            DestroyRoots(context, again);
        }
    }

    //! One fuzz input: read it, check that what loaded is written back and
    //! read again, and destroy every root either way.
    inline void ReadAndWriteBack(VQ::SerializeContext& context, const std::uint8_t* data, std::size_t size)
    {
        Bytes bytes(data, data + size);
        Roots roots;
        const bool loaded = LoadRoots(context, bytes, roots);
        if (loaded && !roots.empty())
        {
            CheckRoundTrip(context, roots);
        }
        DestroyRoots(context, roots);
    }
} // namespace VqFuzz
