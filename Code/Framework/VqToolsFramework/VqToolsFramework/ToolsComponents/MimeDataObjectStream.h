#pragma once
// The one way the editor's mime payload classes go to and from bytes: an object
// stream (binary unless asked otherwise) of the whole object under its type id,
// with the process-wide serialize context, and a load that creates a new object
// or nothing.

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VqToolsFramework::MimeDataObjectStream
{
    inline VQ::SerializeContext* ApplicationSerializeContext()
    {
        VQ::SerializeContext* context = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
        return context;
    }

    //! Replaces the buffer's bytes by the object's stream; the save's result.
    template<class T>
    bool Save(const T& object, VQStd::vector<char>& buffer, VQ::DataStream::StreamType form = VQ::DataStream::StreamBinary)
    {
        buffer.clear();
        VQ::IO::BasicByteContainerStream<VQStd::vector<char>> stream(&buffer);
        return VQ::Utils::SaveObjectToStream(stream, form, &object, VQ::VqTypeInfo<T>::Uuid(), ApplicationSerializeContext());
    }

    //! A new object read from the bytes, or null when they hold no object of the type.
    template<class T>
    std::unique_ptr<T> Load(const char* data, std::size_t size)
    {
        if (!data || size == 0)
        {
            return nullptr;
        }
        VQ::IO::MemoryStream stream(data, size);
        return std::unique_ptr<T>(VQ::Utils::LoadObjectFromStream<T>(stream, ApplicationSerializeContext()));
    }
} // namespace VqToolsFramework::MimeDataObjectStream
