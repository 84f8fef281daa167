/*
 * Saves and loads objects as JsonSerialization documents, whose header names the class beside its
 * data, and reads and writes plain JSON files. The typed loads meet in LoadDocumentByType, which
 * prepares the settings, checks the header, compares the class name and only then fills the
 * caller's object. LoadAnyObjectFromStream instead finds the class by the name in the document and
 * makes the object itself. During a load, a wrapped issue callback collects problems in an error
 * report. Overloads that hand that report to the caller may succeed with text in it, while those
 * that keep it to themselves fail on any text.
 */
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/WholeFile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace VQ::JsonSerializationUtils
{
    using namespace JsonSerializationResult;

    namespace
    {
        // The arguments go straight to snprintf, so strings must be passed as C strings, and
        // string views as a length and pointer for "%.*s".
        template<class... Args>
        VQStd::string Format(const char* format, Args... args)
        {
            // snprintf stays within the buffer and terminates it, so a message longer than 1023
            // characters is cut there.
            char buffer[1024];
            snprintf(buffer, sizeof(buffer), format, args...);
            return buffer;
        }

        // Defaults count as a good load because a document may leave out fields that keep their
        // default value. Every other outcome is a failure and gets its message recorded.
        bool IsAcceptedOutcome(Outcomes outcome)
        {
            return outcome == Outcomes::Success || outcome == Outcomes::DefaultsUsed || outcome == Outcomes::PartialDefaults;
        }

        //! Copies the settings and routes every issue worse than partial defaults into the report, then to the caller's callback.
        LoadOutcome PrepareLoadSettings(JsonDeserializerSettings& prepared, const JsonDeserializerSettings* settings, VQStd::string& errorReport)
        {
            // Works on a copy because the context and the callback are replaced below, and the
            // caller's settings must stay as they are. A null pointer means default settings.
            prepared = settings ? *settings : JsonDeserializerSettings{};
            if (!prepared.m_serializeContext)
            {
                // A context given by the caller wins; the application is asked only when there is
                // none. The pointer is tested again afterwards, since the request may leave it
                // null.
                ComponentApplicationBus::BroadcastResult(prepared.m_serializeContext, &ComponentApplicationRequests::GetSerializeContext);
            }
            if (!prepared.m_serializeContext)
            {
                return LoadOutcome::Failure("Need SerializeContext for loading");
            }
            // The report is captured by reference, so it must outlive the prepared settings. The
            // caller's callback is copied into the lambda before the assignment replaces it, so
            // the new callback does not call itself.
            prepared.m_issueCallback = [&errorReport, callerCallback = prepared.m_issueCallback](VQStd::string_view message, ResultCode result,
                                                                                                  VQStd::string_view path) -> ResultCode
            {
                // This message is matched by its exact text and kept out of the report, because
                // text in the report makes the stricter overloads fail. The caller's callback
                // still receives it.
                if (!IsAcceptedOutcome(result.GetOutcome()) && message != "No part of the string could be interpreted as a uuid.")
                {
                    errorReport.append(message.data(), message.size());
                    // The path is a view that need not end in a zero byte, hence the explicit
                    // length.
                    errorReport += Format(" '%.*s' \n", static_cast<int>(path.size()), path.data());
                }
                // The caller's callback may return a milder result and let the load go on, but the
                // message is already in the report by then.
                return callerCallback ? callerCallback(message, result, path) : result;
            };
            return LoadOutcome::Success();
        }

        // JSON strings may hold zero bytes, which the C string compare stops at: "JsonSerialization" followed by
        // a zero byte and anything else is another text.
        bool HoldsZeroByte(const rapidjson::Value& text)
        {
            // Searches the full stored length, not up to the first zero byte. The value must be a
            // string, which both uses check first.
            return std::memchr(text.GetString(), '\0', text.GetStringLength()) != nullptr;
        }

        // Success guarantees that "ClassName" exists and is a string without zero bytes, so later
        // code indexes it without looking again. Whether the name fits a class is left to the
        // callers.
        LoadOutcome CheckHeader(const rapidjson::Document& document)
        {
            // Member iterators exist only on objects: a text that holds a number or an array is refused before any is taken.
            if (!document.IsObject())
            {
                return LoadOutcome::Failure("Not a valid JsonSerialization file");
            }
            const auto type = document.FindMember("Type");
            // The order matters: the iterator may be read only once it is known not to be the end,
            // and the text only once it is known to be a string. Case is ignored in the
            // comparison.
            if (type == document.MemberEnd() || !type->value.IsString() || HoldsZeroByte(type->value) || strcasecmp(type->value.GetString(), "JsonSerialization") != 0)
            {
                return LoadOutcome::Failure("Not a valid JsonSerialization file");
            }
            const auto className = document.FindMember("ClassName");
            if (className == document.MemberEnd() || !className->value.IsString() || HoldsZeroByte(className->value))
            {
                return LoadOutcome::Failure("File should contain ClassName");
            }
            const auto classData = document.FindMember("ClassData");
            // Absent data is accepted here and stands for an object of defaults, whereas a number,
            // string, boolean or null under that key is refused.
            if (classData != document.MemberEnd() && !classData->value.IsObject() && !classData->value.IsArray())
            {
                return LoadOutcome::Failure("ClassData should be an object or array");
            }
            return LoadOutcome::Success();
        }

        //! A file without "ClassData" holds nothing but defaults, so it loads as the explicit default.
        const rapidjson::Value& ClassDataOf(const rapidjson::Document& document, const rapidjson::Value& explicitDefault)
        {
            const auto classData = document.FindMember("ClassData");
            // Both choices are const values of one type, so the result is a reference and nothing
            // is copied. The document and the default must therefore outlive its use.
            return classData != document.MemberEnd() ? classData->value : explicitDefault;
        }

        // The object is not touched until the document has been read, its header checked and its
        // class name matched, so a failure at any of those steps leaves it unchanged.
        LoadOutcome LoadDocumentByType(void* objectToLoad, const Uuid& objectType, ReadOutcome read, VQStd::string& errorReport,
                                       const JsonDeserializerSettings* settings)
        {
            // Cleared first so that a report reused from an earlier load does not mix old messages
            // with new ones.
            errorReport.clear();
            JsonDeserializerSettings prepared;
            // Settings are checked before the read result, so when both are bad the caller hears
            // about the missing context, not the parse error.
            if (LoadOutcome ready = PrepareLoadSettings(prepared, settings, errorReport); !ready)
            {
                return ready;
            }
            if (!read)
            {
                return LoadOutcome::Failure(read.GetError());
            }
            const rapidjson::Document& document = read.GetValue();
            if (LoadOutcome header = CheckHeader(document); !header)
            {
                return header;
            }
            const SerializeContext::ClassData* classData = prepared.m_serializeContext->FindClassData(objectType);
            if (!classData)
            {
                return LoadOutcome::Failure(Format("Try to load class from Id %s", objectType.ToFixedString().c_str()));
            }
            const char* fileClass = document["ClassName"].GetString();
            // Names are compared without regard to case, and against the present name alone:
            // unlike LoadAnyObjectFromStream, no lookup by hash takes place, so a file bearing a
            // former name of the class is refused.
            if (strcasecmp(classData->m_name, fileClass) != 0)
            {
                return LoadOutcome::Failure(Format("Try to load class %s from class %s data", classData->m_name, fileClass));
            }
            // An empty object for ClassDataOf to fall back on. It is a local here because the
            // reference returned may point at it throughout the load.
            const rapidjson::Value explicitDefault(rapidjson::kObjectType);
            const ResultCode loaded = JsonSerialization::Load(objectToLoad, objectType, ClassDataOf(document, explicitDefault), prepared);
            if (IsAcceptedOutcome(loaded.GetOutcome()))
            {
                return LoadOutcome::Success();
            }
            // The failure text is what the wrapped callback gathered during this load, one line
            // for each recorded issue.
            return LoadOutcome::Failure(errorReport);
        }

        // An accepted overall result can still hide a single field that was refused. Callers of
        // the overloads without a report have no other way to learn of it, so any text turns the
        // success into a failure. With an empty report, the outcome, good or bad, passes through
        // unchanged.
        LoadOutcome FailOnAnyReport(LoadOutcome outcome, const VQStd::string& errorReport)
        {
            if (!errorReport.empty())
            {
                return LoadOutcome::Failure(errorReport);
            }
            return outcome;
        }
    } // namespace

    WriteOutcome WriteJsonFile(const rapidjson::Document& document, VQStd::string_view filePath, WriteJsonSettings settings)
    {
        VQStd::string text;
        // The document becomes text in memory first, so one that cannot be written as JSON fails
        // before the file is touched.
        if (WriteOutcome written = WriteJsonString(document, text, settings); !written)
        {
            return written;
        }
        Utils::FileWriteOutcome saved = Utils::WriteFile(VQStd::string_view(text), IO::PathView(filePath));
        return saved ? WriteOutcome::Success() : WriteOutcome::Failure(saved.GetError());
    }

    ReadOutcome ReadJsonFile(VQStd::string_view filePath, size_t maxFileSize)
    {
        Utils::FileReadOutcome<VQStd::string> file = Utils::ReadFile<VQStd::string>(IO::PathView(filePath), maxFileSize);
        if (!file)
        {
            return ReadOutcome::Failure(file.GetError());
        }
        ReadOutcome parsed = ReadJsonString(file.GetValue());
        if (!parsed)
        {
            // A parse error knows nothing of where the text came from, so the path is added here.
            // Errors from reading the file are passed on as they came.
            return ReadOutcome::Failure(
                Format("Failed to load '%.*s'. %s", static_cast<int>(filePath.size()), filePath.data(), parsed.GetError().c_str()));
        }
        return parsed;
    }

    WriteOutcome SaveObjectToFileByType(const void* objectPtr, const Uuid& objectType, const VQStd::string& filePath, const void* defaultObjectPtr,
                                        const JsonSerializerSettings* settings)
    {
        IO::ByteContainerStream::Container buffer;
        // Just a starting capacity that spares small objects repeated growth, not a limit on the
        // size.
        buffer.reserve(1024);
        IO::ByteContainerStream memory(&buffer);
        // Serializing into memory first means that an object that fails to serialize leaves the
        // file on disk alone.
        if (WriteOutcome saved = SaveObjectToStreamByType(objectPtr, objectType, memory, defaultObjectPtr, settings); !saved)
        {
            return saved;
        }
        // Replaced only once the whole text is down: a save cut short (a full disk) is reported and keeps the file
        // saved before.
        Utils::FileWriteOutcome written =
            Utils::WriteFile(std::span<const std::byte>(reinterpret_cast<const std::byte*>(buffer.data()), buffer.size()), IO::PathView(filePath));
        if (!written)
        {
            return WriteOutcome::Failure(Format("Error writing file '%s'", filePath.c_str()));
        }
        return WriteOutcome::Success();
    }

    // Success here means that the overall result was accepted. The caller should look at
    // errorReport as well, since single issues may be listed there even then.
    LoadOutcome LoadObjectFromStringByType(void* objectToLoad, const Uuid& objectType, VQStd::string_view stream, VQStd::string& errorReport,
                                           const JsonDeserializerSettings* settings)
    {
        return LoadDocumentByType(objectToLoad, objectType, ReadJsonString(stream), errorReport, settings);
    }

    LoadOutcome LoadObjectFromStringByType(void* objectToLoad, const Uuid& objectType, VQStd::string_view stream,
                                           const JsonDeserializerSettings* settings)
    {
        VQStd::string errorReport;
        LoadOutcome outcome = LoadObjectFromStringByType(objectToLoad, objectType, stream, errorReport, settings);
        return FailOnAnyReport(std::move(outcome), errorReport);
    }

    LoadOutcome LoadObjectFromStreamByType(void* objectToLoad, const Uuid& objectType, IO::GenericStream& stream, VQStd::string& errorReport,
                                           const JsonDeserializerSettings* settings)
    {
        // The stream is read while the arguments are evaluated, so it has been consumed even if
        // the settings then turn out to lack a context.
        return LoadDocumentByType(objectToLoad, objectType, ReadJsonStream(stream), errorReport, settings);
    }

    LoadOutcome LoadObjectFromStreamByType(void* objectToLoad, const Uuid& objectType, IO::GenericStream& stream,
                                           const JsonDeserializerSettings* settings)
    {
        VQStd::string errorReport;
        LoadOutcome outcome = LoadObjectFromStreamByType(objectToLoad, objectType, stream, errorReport, settings);
        return FailOnAnyReport(std::move(outcome), errorReport);
    }

    // As no object is passed in, the document alone decides the class. The result is as strict as
    // in the typed overloads without a report: any recorded issue fails the load, and the
    // half-filled object is dropped.
    LoadAnyOutcome LoadAnyObjectFromStream(IO::GenericStream& stream, const JsonDeserializerSettings* settings)
    {
        VQStd::string errorReport;
        JsonDeserializerSettings prepared;
        // Done before the stream is read, so a missing context leaves the stream where it was.
        if (LoadOutcome ready = PrepareLoadSettings(prepared, settings, errorReport); !ready)
        {
            return LoadAnyOutcome::Failure(ready.GetError());
        }
        ReadOutcome read = ReadJsonStream(stream);
        if (!read)
        {
            return LoadAnyOutcome::Failure(read.GetError());
        }
        const rapidjson::Document& document = read.GetValue();
        if (LoadOutcome header = CheckHeader(document); !header)
        {
            return LoadAnyOutcome::Failure(header.GetError());
        }
        // Points into the document, which must stay alive until the last message using the name
        // has been built.
        const char* className = document["ClassName"].GetString();
        const u32 nameCrc = Crc32(VQStd::string_view(className));
        VQStd::vector<Uuid> classIds = prepared.m_serializeContext->FindClassId(nameCrc);
        // The index is keyed by a hash alone: a class found under its present name must also bear the file's name,
        // or a file naming anything that hashes alike makes and fills that class. Former names are known only by
        // their hash, so a class found under one of them is taken as it is.
        std::erase_if(classIds, [&](const Uuid& id)
            {
                // A candidate is removed only if its present name has the hash looked up and yet
                // differs from the file's name. One whose present name hashes otherwise was found
                // under a former name and stays, as does one without class data.
                const SerializeContext::ClassData* found = prepared.m_serializeContext->FindClassData(id);
                return found && found->m_name && Serialize::NameCrc(found->m_name) == nameCrc && strcasecmp(found->m_name, className) != 0;
            });
        // Tested after the filter, which may have removed every candidate; the calls to front()
        // below need at least one.
        if (classIds.empty())
        {
            return LoadAnyOutcome::Failure(Format("Can't find serialize context for class %s", className));
        }
        // The same id listed more than once is no conflict; only differing ids are.
        if (std::any_of(classIds.begin(), classIds.end(), [&classIds](const Uuid& id) { return id != classIds.front(); }))
        {
            // The file names its class by name alone: any one of them made would be loaded as if it had been saved.
            return LoadAnyOutcome::Failure(Format("Can't tell which class to make for %s: more than one class has that name", className));
        }
        VQStd::any object = prepared.m_serializeContext->CreateAny(classIds.front());
        // The address lies in storage that the any owns, so the load below fills the object that
        // is returned. The any must not be moved or reset until that load is done.
        void* instance = Serialize::GetAnyValueAddress(object);
        if (!instance)
        {
            // An empty any is no loaded object: the class cannot be made (abstract, or no default constructor).
            return LoadAnyOutcome::Failure(Format("Unable to create an object of class %s", className));
        }
        const rapidjson::Value explicitDefault(rapidjson::kObjectType);
        const ResultCode loaded = JsonSerialization::Load(instance, classIds.front(), ClassDataOf(document, explicitDefault), prepared);
        // Both conditions are needed: the outcome covers the load as a whole, the report the
        // single issues that an accepted outcome may contain.
        if (IsAcceptedOutcome(loaded.GetOutcome()) && errorReport.empty())
        {
            return LoadAnyOutcome::Success(std::move(object));
        }
        return LoadAnyOutcome::Failure(errorReport);
    }

    LoadAnyOutcome LoadAnyObjectFromFile(const VQStd::string& filePath, const JsonDeserializerSettings* settings)
    {
        // A pipe at the name would hold the open until a writer came; it is no file to load.
        IO::FileIOStream file;
        // The pipe test must stand on the left: when it is true, the short circuit skips the open,
        // which is the call that could block.
        if (Utils::NamesAPipe(filePath.c_str()) || !file.Open(filePath.c_str(), IO::OpenMode::Read | IO::OpenMode::Text))
        {
            return LoadAnyOutcome::Failure(Format("Error opening file '%s' for reading", filePath.c_str()));
        }
        return LoadAnyObjectFromStream(file, settings);
    }
} // namespace VQ::JsonSerializationUtils
