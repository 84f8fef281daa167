/*
 * Turns RapidJSON documents into text and back, and saves one reflected object inside a wrapper
 * that names its class. Writing to a string goes through the stream writer, and reading a stream
 * ends in the string reader, so the nesting limit and the parsing rules each have one home. The
 * object save builds its whole document in memory, then hands it to the stream writer. Errors
 * travel back as text in the outcome.
 */
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/RapidJSONStreamWriter.h>
#include <VqCore/Serialization/Json/JsonMerger.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace VQ::JsonSerializationUtils
{
    using namespace JsonSerializationResult;

    namespace
    {
        // Both sizes are in bytes: documents being parsed allocate memory in chunks of 65536, and
        // the stream writer collects up to 131072 before passing them on.
        constexpr size_t ParseChunkSize = 0x10000;
        constexpr size_t WriterCacheSize = 0x20000;

        // The format must hold exactly one %s, since a single text argument is passed. Results
        // longer than 1023 characters are cut, because snprintf keeps the last byte of the buffer
        // for the terminator.
        VQStd::string Format(const char* format, const char* argument)
        {
            char buffer[1024];
            snprintf(buffer, sizeof(buffer), format, argument);
            return buffer;
        }
    } // namespace

    WriteOutcome WriteJsonStream(const rapidjson::Document& document, IO::GenericStream& stream, WriteJsonSettings settings)
    {
        // The writer recurses over the document; values nested beyond what the patch code accepts are not written.
        if (!JsonMerger::IsNestingWithin(document, JsonMerger::MaxNestingDepth))
        {
            return WriteOutcome::Failure("Json Writer failed");
        }
        IO::RapidJSONStreamWriter output(&stream, WriterCacheSize);
        rapidjson::PrettyWriter<IO::RapidJSONStreamWriter> writer(output);
        writer.SetIndent(' ', 4);
        // A limit of 3, for example, writes 0.12345 as 0.123.
        if (settings.m_decimalPlaceLimit >= 0)
        {
            writer.SetMaxDecimalPlaces(settings.m_decimalPlaceLimit);
        }
        // Accept returns false when the writer rejects a value, such as a NaN or an infinity under
        // the default flags. Part of the text may have reached the stream by then.
        const bool written = document.Accept(writer);
        // The writer never hears of bytes the stream refused: a stream cut short holds no document.
        output.Flush();
        return written && !output.HasFailed() ? WriteOutcome::Success() : WriteOutcome::Failure("Json Writer failed");
    }

    WriteOutcome WriteJsonString(const rapidjson::Document& document, VQStd::string& jsonText, WriteJsonSettings settings)
    {
        IO::ByteContainerStream::Container bytes;
        IO::ByteContainerStream stream(&bytes);
        WriteOutcome result = WriteJsonStream(document, stream, settings);
        // The caller's text is replaced only on success. After a failure it still holds what it
        // held before.
        if (result)
        {
            jsonText.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        return result;
    }

    ReadOutcome ReadJsonString(VQStd::string_view jsonText)
    {
        if (jsonText.empty())
        {
            return ReadOutcome::Failure("Failed to parse JSON: input string is empty.");
        }
        static constexpr unsigned char Bom[] = {0xEF, 0xBB, 0xBF};
        // The mark is taken off byte by byte: EF BB BF 7B leaves 7B, the opening brace. Text that
        // held nothing but the mark is empty from here on and is left to the parser, which reports
        // an empty document as an error.
        for (unsigned char byte : Bom)
        {
            if (!jsonText.empty() && static_cast<unsigned char>(jsonText.front()) == byte)
            {
                jsonText.remove_prefix(1);
            }
        }
        // The text ends at its end or at a zero byte.
        const size_t zero = jsonText.find('\0');
        if (zero != VQStd::string_view::npos)
        {
            jsonText = jsonText.substr(0, zero);
        }

        rapidjson::Document document(nullptr, ParseChunkSize);
        // Iterative parsing: deeply nested outside input must not exhaust the stack.
        document.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseIterativeFlag>(jsonText.data(), jsonText.size());
        if (document.HasParseError())
        {
            const size_t offset = std::min(document.GetErrorOffset(), jsonText.size());
            const size_t line = 1 + static_cast<size_t>(std::count(jsonText.begin(), jsonText.begin() + offset, '\n'));
            const rapidjson::ParseErrorCode code = document.GetParseError();
            const char* text = static_cast<unsigned>(code) > 17 ? "Unknown error." : rapidjson::GetParseError_En(code);
            char message[512];
            snprintf(message, sizeof(message), "JSON parse error at line %zu: %s", line, text);
            return ReadOutcome::Failure(message);
        }
        // The iterative parser accepts any depth that memory allows, but code that later recurses
        // over the document does not, so the depth is checked before the document is handed out.
        if (!JsonMerger::IsNestingWithin(document, JsonMerger::MaxNestingDepth))
        {
            return ReadOutcome::Failure("Failed to parse JSON: the document is nested too deeply.");
        }
        // A RapidJSON document cannot be copied, so it is moved into the outcome.
        return ReadOutcome::Success(std::move(document));
    }

    ReadOutcome ReadJsonStream(IO::GenericStream& stream)
    {
        const IO::SizeType length = stream.GetLength();
        if (length == std::numeric_limits<IO::SizeType>::max())
        {
            // The stream does not know its length: a buffer one byte longer would wrap to nothing. Read it in
            // pieces until it runs dry instead.
            VQStd::string text;
            char piece[4096];
            // A count larger than the piece ends the loop just as zero does, so append never reads
            // past the buffer.
            for (IO::SizeType got = stream.Read(sizeof(piece), piece); got > 0 && got <= sizeof(piece); got = stream.Read(sizeof(piece), piece))
            {
                text.append(piece, static_cast<size_t>(got));
            }
            return ReadJsonString(text);
        }
        VQStd::vector<char> buffer(static_cast<size_t>(length) + 1);
        const IO::SizeType read = stream.Read(length, buffer.data());
        // A short read is a failure, so a truncated stream is not parsed as if it were whole.
        if (read != length)
        {
            return ReadOutcome::Failure("Cannot to read input stream.");
        }
        buffer[static_cast<size_t>(length)] = 0;
        return ReadJsonString(VQStd::string_view(buffer.data(), static_cast<size_t>(length)));
    }

    WriteOutcome SaveObjectToStreamByType(const void* objectPtr, const Uuid& objectType, IO::GenericStream& stream, const void* defaultObjectPtr,
                                          const JsonSerializerSettings* settings)
    {
        if (!stream.CanWrite())
        {
            return WriteOutcome::Failure("The GenericStream can't be written to");
        }
        // The settings are copied because the serialize context may be filled in below, and the
        // caller's own settings must stay as they were.
        JsonSerializerSettings saveSettings = settings ? *settings : JsonSerializerSettings{};
        if (!saveSettings.m_serializeContext)
        {
            ComponentApplicationBus::BroadcastResult(saveSettings.m_serializeContext, &ComponentApplicationRequests::GetSerializeContext);
        }
        if (!saveSettings.m_serializeContext)
        {
            return WriteOutcome::Failure("Need SerializeContext for saving");
        }

        rapidjson::Document document;
        document.SetObject();
        rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
        document.AddMember("Type", "JsonSerialization", allocator);
        rapidjson::Value classData;
        const ResultCode stored = JsonSerialization::Store(classData, allocator, objectPtr, defaultObjectPtr, objectType, saveSettings);
        // Anything short of complete is refused, a partly stored object included. Nothing has been
        // written to the stream at this point.
        if (stored.GetProcessing() != Processing::Completed)
        {
            VQStd::string error;
            stored.AppendToString(error, "");
            return WriteOutcome::Failure(error);
        }
        const SerializeContext::ClassData* classInfo = saveSettings.m_serializeContext->FindClassData(objectType);
        // A class without registered data or without a name is saved with an empty class name.
        const char* className = classInfo && classInfo->m_name ? classInfo->m_name : "";
        document.AddMember("Version", 1, allocator);
        // The class name is copied into the document's allocator, while the literal member names
        // are only referenced. Members are written in the order in which they were added: Type,
        // Version, ClassName, ClassData.
        document.AddMember("ClassName", rapidjson::Value(className, allocator), allocator);
        document.AddMember("ClassData", classData, allocator);
        // The writer's own error text is replaced by one that carries the type id of the object.
        if (!WriteJsonStream(document, stream))
        {
            return WriteOutcome::Failure(Format("Unable to write class %s with json serialization format'", objectType.ToFixedString().c_str()));
        }
        return WriteOutcome::Success();
    }
} // namespace VQ::JsonSerializationUtils
