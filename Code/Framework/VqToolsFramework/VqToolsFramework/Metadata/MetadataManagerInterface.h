#pragma once
// Per-file metadata in a JSON side file next to the file it describes (its
// name with ".meta" appended). Values of reflected types live at JSON Pointer
// keys ("/UUID", "/Group/Item"); every write also sets "/FileVersion". Paths
// name the described file; every failure comes back as an error text that
// shows the path as the caller passed it. Each call reads the side file from
// disk and a set writes it back whole: callers that touch one side file from
// several threads serialize those calls themselves.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/string/string.h>

#include <rapidjson/document.h>

namespace VqToolsFramework
{
    class IMetadataRequests
    {
    public:
        VQ_TYPE_INFO(IMetadataRequests, "{88EB4C71-F2A5-48C6-A08B-0D6A8EB08A74}")

        virtual ~IMetadataRequests() = default;

        //! Success false (target untouched) when there is no side file or it is empty.
        virtual VQ::Outcome<bool, VQStd::string> GetValue(VQ::IO::PathView file, VQStd::string_view key, void* outValue, const VQ::Uuid& typeId) = 0;
        virtual VQ::Outcome<bool, VQStd::string> GetJson(VQ::IO::PathView file, VQStd::string_view key, rapidjson::Document& outJson) = 0;
        //! The "__version" the stored object was written with.
        virtual VQ::Outcome<bool, VQStd::string> GetValueVersion(VQ::IO::PathView file, VQStd::string_view key, int& version) = 0;
        //! Stores the value at the key, making the side file when there is none.
        virtual VQ::Outcome<void, VQStd::string> SetValue(VQ::IO::PathView file, VQStd::string_view key, const void* inValue, const VQ::Uuid& typeId) = 0;

        template<class T>
        VQ::Outcome<bool, VQStd::string> GetValue(VQ::IO::PathView file, VQStd::string_view key, T& outValue)
        {
            return GetValue(file, key, &outValue, VQ::VqTypeInfo<T>::Uuid());
        }
        template<class T>
        VQ::Outcome<void, VQStd::string> SetValue(VQ::IO::PathView file, VQStd::string_view key, const T& inValue)
        {
            return SetValue(file, key, &inValue, VQ::VqTypeInfo<T>::Uuid());
        }
    };

    class IUuidUtil
    {
    public:
        VQ_TYPE_INFO(IUuidUtil, "{6C1F2F3E-0B4D-4C69-8F5B-1B7D1E2C9A11}")

        virtual ~IUuidUtil() = default;

        //! Stores `uuid` as the file's identifier unless one is stored already.
        virtual VQ::Outcome<void, VQStd::string> CreateSourceUuid(VQ::IO::PathView file, VQ::Uuid uuid) = 0;
        //! Makes a random identifier and stores it as the overload above does.
        virtual VQ::Outcome<VQ::Uuid, VQStd::string> CreateSourceUuid(VQ::IO::PathView file) = 0;
    };
} // namespace VqToolsFramework
