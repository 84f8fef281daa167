#pragma once
// Free helpers around the JSON serialization: documents to and from text and
// streams, and one reflected object saved in a small self-describing JSON
// format (a wrapper naming its class). Failures come back as error texts.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <rapidjson/document.h>

#include <limits>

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

    using LoadOutcome = Outcome<void, VQStd::string>;

    //! Writes the text to a string first, so a failed write leaves the file untouched.
    WriteOutcome WriteJsonFile(const rapidjson::Document& document, VQStd::string_view filePath, WriteJsonSettings settings = {});
    ReadOutcome ReadJsonFile(VQStd::string_view filePath, size_t maxFileSize = std::numeric_limits<size_t>::max());

    WriteOutcome SaveObjectToStreamByType(const void* objectPtr, const Uuid& objectType, IO::GenericStream& stream, const void* defaultObjectPtr = nullptr,
                                          const JsonSerializerSettings* settings = nullptr);
    //! The file is opened only after the object was written to memory, so a failed save leaves no file.
    WriteOutcome SaveObjectToFileByType(const void* objectPtr, const Uuid& objectType, const VQStd::string& filePath,
                                        const void* defaultObjectPtr = nullptr, const JsonSerializerSettings* settings = nullptr);

    //! errorReport collects every issue worse than partial defaults, each followed by its path in quotes and a line feed.
    LoadOutcome LoadObjectFromStringByType(void* objectToLoad, const Uuid& objectType, VQStd::string_view stream, VQStd::string& errorReport,
                                           const JsonDeserializerSettings* settings = nullptr);
    //! Fails whenever any issue was collected, even when the load itself went through.
    LoadOutcome LoadObjectFromStringByType(void* objectToLoad, const Uuid& objectType, VQStd::string_view stream,
                                           const JsonDeserializerSettings* settings = nullptr);
    LoadOutcome LoadObjectFromStreamByType(void* objectToLoad, const Uuid& objectType, IO::GenericStream& stream, VQStd::string& errorReport,
                                           const JsonDeserializerSettings* settings = nullptr);
    LoadOutcome LoadObjectFromStreamByType(void* objectToLoad, const Uuid& objectType, IO::GenericStream& stream,
                                           const JsonDeserializerSettings* settings = nullptr);

    using LoadAnyOutcome = Outcome<VQStd::any, VQStd::string>;

    //! An object of the class the file names, made through the serialize context and loaded from "ClassData".
    LoadAnyOutcome LoadAnyObjectFromStream(IO::GenericStream& stream, const JsonDeserializerSettings* settings = nullptr);
    LoadAnyOutcome LoadAnyObjectFromFile(const VQStd::string& filePath, const JsonDeserializerSettings* settings = nullptr);
} // namespace VQ::JsonSerializationUtils
