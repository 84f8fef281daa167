#pragma once
// Free helpers around the JSON serialization: documents to and from text and
// streams, and one reflected object saved in a small self-describing JSON
// format (a wrapper naming its class). Failures come back as error texts.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <rapidjson/document.h>

namespace VQ::JsonSerializationUtils
{
    struct WriteJsonSettings
    {
        //! Largest number of decimal places written for floating-point numbers; negative keeps the writer's default.
        int m_decimalPlaceLimit = -1;
    };

    using WriteOutcome = Outcome<void, VQStd::string>;
    using ReadOutcome = Outcome<rapidjson::Document, VQStd::string>;

    WriteOutcome WriteJsonStream(const rapidjson::Document& document, IO::GenericStream& stream, WriteJsonSettings settings = {});
    WriteOutcome WriteJsonString(const rapidjson::Document& document, VQStd::string& jsonText, WriteJsonSettings settings = {});

    //! Accepts a leading byte order mark and both comment forms; documents nested deeper than the patch code accepts are refused.
    ReadOutcome ReadJsonString(VQStd::string_view jsonText);
    ReadOutcome ReadJsonStream(IO::GenericStream& stream);

    WriteOutcome SaveObjectToStreamByType(const void* objectPtr, const Uuid& objectType, IO::GenericStream& stream, const void* defaultObjectPtr = nullptr,
                                          const JsonSerializerSettings* settings = nullptr);
} // namespace VQ::JsonSerializationUtils
