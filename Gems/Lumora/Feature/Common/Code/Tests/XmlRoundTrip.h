#pragma once
// Saves a reflected record as an XML object stream and loads it back, for
// the tests of the records' serialized form.

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>

namespace FeatureTest
{
    template<class T>
    std::string SaveXml(const T& value, VQ::SerializeContext& context)
    {
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &value, VQ::VqTypeInfo<T>::Uuid(), &context));
        return std::string(bytes.begin(), bytes.end());
    }

    template<class T>
    T LoadXml(const std::string& text, VQ::SerializeContext& context)
    {
        T loaded;
        VQ::IO::MemoryStream in(text.data(), text.size());
        EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<T>::Uuid(), &loaded));
        return loaded;
    }
} // namespace FeatureTest
