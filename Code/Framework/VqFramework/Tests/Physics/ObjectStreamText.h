#pragma once
// Writes a reflected object as XML object-stream text and reads such text back
// into an object, for the round-trip and hand-written-stream tests of the
// physics records, and reflects the collision types those records hold.

#include <VqFramework/Physics/Configuration/CollisionConfiguration.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <string>

namespace VqPhysicsTest
{
    //! The collision layers, groups and their configuration, as the physics API reflection reflects them.
    inline void ReflectCollisionTypes(VQ::ReflectContext* context)
    {
        VqPhysics::CollisionLayer::Reflect(context);
        VqPhysics::CollisionGroup::Reflect(context);
        VqPhysics::CollisionLayers::Reflect(context);
        VqPhysics::CollisionGroups::Reflect(context);
        VqPhysics::CollisionConfiguration::Reflect(context);
    }

    template<class T>
    std::string SaveXml(VQ::SerializeContext& context, const T& object)
    {
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        if (!VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &object, VQ::VqTypeInfo<T>::Uuid(), &context))
        {
            return {};
        }
        return std::string(bytes.begin(), bytes.end());
    }

    template<class T>
    bool LoadXml(VQ::SerializeContext& context, const std::string& text, T& object)
    {
        VQStd::vector<VQ::u8> bytes(text.begin(), text.end());
        VQ::IO::ByteContainerStream stream(&bytes);
        return VQ::Utils::LoadObjectFromStreamInPlace(stream, &context, VQ::VqTypeInfo<T>::Uuid(), &object);
    }

    //! Reads the text as LoadXml does and also gives the record of T as its converter left it: what the loaded object
    //! cannot show (an element held twice, an element that is no field of T) is seen there. The converter is a plain
    //! function, so the one it wraps and the record it fills live beside it.
    template<class T>
    bool LoadXmlKeepingConverted(VQ::SerializeContext& context, const std::string& text, T& object, VQ::Serialize::DataElementNode& converted)
    {
        static VQ::Serialize::VersionConverter s_original = nullptr;
        static VQ::Serialize::DataElementNode* s_converted = nullptr;
        auto* classData = const_cast<VQ::Serialize::ClassData*>(context.FindClassData(VQ::VqTypeInfo<T>::Uuid()));
        if (!classData || !classData->m_converter)
        {
            return false;
        }
        s_original = classData->m_converter;
        s_converted = &converted;
        classData->m_converter = [](VQ::SerializeContext& ctx, VQ::Serialize::DataElementNode& element)
        {
            const bool result = s_original(ctx, element);
            *s_converted = element;
            return result;
        };
        const bool loaded = LoadXml(context, text, object);
        classData->m_converter = s_original;
        return loaded;
    }
} // namespace VqPhysicsTest
