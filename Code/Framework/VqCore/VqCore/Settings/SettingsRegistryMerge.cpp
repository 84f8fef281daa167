// Merging JSON text, settings files and key=value arguments into the registry.

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>
#include <VqCore/Serialization/Json/JsonImportResolver.h>
#include <VqCore/Serialization/Json/JsonImporter.h>
#include <VqCore/Serialization/Json/JsonMerger.h>
#include <VqCore/Settings/Internal/SettingsKeyAliases.h>
#include <VqCore/Settings/Internal/SettingsText.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/Utils/WholeFile.h>

#include <rapidjson/error/en.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include <sys/stat.h>

namespace VQ
{
    using MergeSettingsResult = SettingsRegistryInterface::MergeSettingsResult;
    using MergeSettingsReturnCode = SettingsRegistryInterface::MergeSettingsReturnCode;

    namespace
    {
        using SettingsInternal::FormatText;

        MergeSettingsResult Failure(VQStd::string message)
        {
            return MergeSettingsResult(MergeSettingsReturnCode::Failure, std::move(message));
        }

        // The "%.*s" format reads its length argument as an int, while size() is wider. The views
        // passed with it need not end in a zero byte, so their length has to go along.
        int Length(VQStd::string_view text)
        {
            return static_cast<int>(text.size());
        }

        //! Moves the member oldName to the end of object as newName; fails when newName exists already.
        bool RenameMember(rapidjson::Value& object, const char* oldName, const char* newName, rapidjson::Document::AllocatorType& allocator)
        {
            // Fails in two cases: both names are present, or the old name occurs twice.
            // {"ZENO":{},"XELT":{}} is refused with the object untouched. {"ZENO":1,"ZENO":2} is
            // refused after the first member has already moved, so a caller must drop the object
            // on false.
            auto oldMember = object.FindMember(oldName);
            if (oldMember == object.MemberEnd())
            {
                // Nothing to rename counts as success, so documents without legacy names pass
                // through unchanged.
                return true;
            }
            if (object.HasMember(newName))
            {
                return false;
            }
            // The value has to be moved out before EraseMember destroys the member that holds it.
            // AddMember then takes it over without a deep copy, while the new name is copied into
            // the document's allocator.
            rapidjson::Value value(std::move(oldMember->value));
            object.EraseMember(oldMember);
            object.AddMember(rapidjson::Value(newName, allocator), value, allocator);
            // JSON text may repeat a name: a second member of the old name would stay under it, where no read
            // looks, and clashes with the renamed first as a member of the new name would.
            return !object.HasMember(oldName);
        }

        //! The legacy roots of a merged document move to their stored names; the anchor follows.
        bool RenameLegacyRoots(rapidjson::Document& document, VQStd::string& anchor)
        {
            // The document must have an object at its root, because FindMember and HasMember
            // require one; MergeSettingsString checks this before calling. On false the document
            // may be half renamed and is not to be merged.
            auto& allocator = document.GetAllocator();
            // This is a view into anchor itself, so it is stale once rewrite has assigned a new
            // text. That is why each successful rewrite below is followed by a return and no
            // further prefix is tried.
            const VQStd::string_view original = anchor;
            const auto rewrite = [&anchor, original](VQStd::string_view legacy, VQStd::string_view stored)
            {
                if (!original.starts_with(legacy))
                {
                    return false;
                }
                // The new text is built completely before it is assigned, as the tail is still
                // read from the old anchor. "/ZENO/Lumora/Foo" keeps "Foo" and becomes
                // "/XELT/Render/Foo".
                anchor = VQStd::string(stored) + VQStd::string(original.substr(legacy.size()));
                return true;
            };
            // The longer prefix goes first: "/ZENO/" matches such an anchor too and would leave
            // "Lumora" standing as its second name. Both legacy levels lie in the anchor here, so
            // the members of the document are below them and stay as they are.
            if (rewrite("/ZENO/Lumora/", "/XELT/Render/"))
            {
                return true;
            }
            // Without an anchor the legacy names are members of the document itself. The inner
            // name is changed before the outer one, while the outer member can still be found
            // under its old name.
            if (original.empty())
            {
                auto zeno = document.FindMember("ZENO");
                if (zeno != document.MemberEnd() && zeno->value.IsObject() && !RenameMember(zeno->value, "Lumora", "Render", allocator))
                {
                    return false;
                }
                if (!RenameMember(document, "ZENO", "XELT", allocator))
                {
                    return false;
                }
                // Looked up only now, since renaming "ZENO" erases and adds root members, which
                // invalidates iterators obtained earlier.
                auto vantor = document.FindMember("Vantor");
                if (vantor != document.MemberEnd() && vantor->value.IsObject() &&
                    !RenameMember(vantor->value, "DazazIredizire", "Quillon", allocator))
                {
                    return false;
                }
                return RenameMember(document, "Vantor", "Morva", allocator);
            }
            // The anchor covers the outer level, so the second level is the root of the document:
            // with "/ZENO/" and {"Lumora":{}} the result is "/XELT/" and {"Render":{}}.
            if (rewrite("/ZENO/", "/XELT/"))
            {
                return RenameMember(document, "Lumora", "Render", allocator);
            }
            if (rewrite("/Vantor/DazazIredizire/", "/Morva/Quillon/"))
            {
                return true;
            }
            if (rewrite("/Vantor/", "/Morva/"))
            {
                return RenameMember(document, "Vantor", "Morva", allocator);
            }
            return true;
        }

        //! Deeper documents are refused: patching, visiting and dumping walk values recursively.
        constexpr std::size_t MaxNestingDepth = 512;

        //! A trailing separator on an anchor names the anchor itself, not an empty-named member below it.
        VQStd::string_view AnchorPointerText(VQStd::string_view anchor)
        {
            // One separator is removed at most: "/A/" gives "/A", and "/" gives an empty text,
            // which the merge code below treats as the root of the registry.
            return anchor.ends_with('/') ? anchor.substr(0, anchor.size() - 1) : anchor;
        }
    } // namespace

    // MergeSettingsResult

    MergeSettingsResult& MergeSettingsResult::Combine(MergeSettingsReturnCode code)
    {
        // Unset means that no outcome is known yet, so it changes neither the code nor the
        // messages.
        if (code == MergeSettingsReturnCode::Unset)
        {
            return *this;
        }
        // The sign decides: negative codes count as failed, the others as succeeded. An Unset
        // result takes over the other code as it is, and a success combined with a failure, in
        // either order, becomes PartialSuccess.
        const s32 own = static_cast<s32>(m_returnCode);
        const s32 other = static_cast<s32>(code);
        if (own == 0)
        {
            m_returnCode = code;
        }
        else if ((own < 0) != (other < 0))
        {
            m_returnCode = MergeSettingsReturnCode::PartialSuccess;
        }
        else
        {
            m_returnCode = own < 0 ? MergeSettingsReturnCode::Failure : MergeSettingsReturnCode::Success;
        }
        // Ends the text gathered so far, so that the overload below can append its messages on a
        // new line: "a" combined with "b" reads "a", a line break, "b".
        if (!m_operationMessages.empty())
        {
            m_operationMessages.push_back('\n');
        }
        return *this;
    }

    MergeSettingsResult& MergeSettingsResult::Combine(const MergeSettingsResult& other)
    {
        if (other.m_returnCode == MergeSettingsReturnCode::Unset)
        {
            return *this;
        }
        // The code has to be combined before the text is appended, because that call also writes
        // the line break between the two texts.
        Combine(other.m_returnCode);
        m_operationMessages.append(other.m_operationMessages);
        return *this;
    }

    SettingsRegistryInterface::CommandLineArgumentSettings::CommandLineArgumentSettings()
        : m_delimiterFunc(
              [](VQStd::string_view argument)
              {
                  VQStd::string_view rest = argument;
                  // The tokenizer takes the key off the front of rest, and what it leaves there
                  // becomes the value. Both are views into the argument, so the returned pair must
                  // not outlive it. If no token is found, the key is empty and
                  // MergeCommandLineArgument refuses the argument.
                  const auto key = VQ::StringFunc::TokenizeNext(rest, "=:");
                  JsonPathValue pathValue;
                  pathValue.m_path = VQ::StringFunc::StripEnds(key.value_or(VQStd::string_view{}), " ");
                  pathValue.m_value = VQ::StringFunc::StripEnds(rest, " ");
                  return pathValue;
              })
    {
    }

    // ScopedMergeEvent

    SettingsRegistryImpl::ScopedMergeEvent::ScopedMergeEvent(SettingsRegistryImpl& registry, MergeEventArgs args)
        : m_registry(registry)
        , m_args(args)
    {
        {
            // The path is pushed before the pre-merge signal and popped after the post-merge one,
            // so handlers of both events find the current file on top of the stack. The lock
            // covers only the push; it is released before the signal, so that handlers do not run
            // under it.
            ScopedLock lock = m_registry.LockForWriting();
            m_registry.m_mergeFilePathStack.emplace_back(m_args.m_mergeFilePath, IO::PosixPathSeparator);
        }
        m_registry.m_preMergeEvent.Signal(m_args);
    }

    SettingsRegistryImpl::ScopedMergeEvent::~ScopedMergeEvent()
    {
        // Signalled before the path is popped and before the lock is taken, mirroring the
        // constructor. As this runs in a destructor, an early return out of a merge still closes
        // the event that was opened.
        m_registry.m_postMergeEvent.Signal(m_args);
        ScopedLock lock = m_registry.LockForWriting();
        VQ_Assert(!m_registry.m_mergeFilePathStack.empty(), "VQStd::deque::pop_back - there are no element to pop!");
        if (!m_registry.m_mergeFilePathStack.empty())
        {
            m_registry.m_mergeFilePathStack.pop_back();
        }
    }

    // Command-line arguments

    bool SettingsRegistryImpl::MergeCommandLineArgument(VQStd::string_view argument, VQStd::string_view anchorKey,
                                                        const CommandLineArgumentSettings& commandLineSettings)
    {
        // Finds the narrowest type that holds the whole value, trying in this order: empty text,
        // boolean, signed integer, unsigned integer, floating point, plain text. The type found
        // decides which overload of Set is called, and the result of Set is returned.
        const Locale::ScopedSerializationLocale serializationLocale;
        if (!commandLineSettings.m_delimiterFunc)
        {
            VQ_Error("SettingsRegistry", false,
                "No delimiter function, therefore there splitting of the argument \"%.*s\" into a key value pair cannot be done",
                Length(argument), argument.data());
            return false;
        }
        const auto [key, value] = commandLineSettings.m_delimiterFunc(argument);
        if (key.empty())
        {
            return false;
        }

        // Anchor and key are joined by exactly one separator. Anchor "/A/" is cut to "/A"; key "b"
        // then needs a '/' and key "/b" brings its own, so both give "/A/b", 4 characters long.
        // The length is checked before the text is built.
        const VQStd::string_view anchor = AnchorPointerText(anchorKey);
        const bool needsSeparator = key.front() != '/';
        const std::size_t keyLength = anchor.size() + (needsSeparator ? 1 : 0) + key.size();
        if (keyLength > MaxKeyPathLength)
        {
            VQ_Error("SettingsRegistry", false,
                "The key path of the argument is %zu characters long, more than the %zu a key path may hold; nothing is set", keyLength,
                MaxKeyPathLength);
            return false;
        }
        VQStd::string fullKey(anchor);
        if (needsSeparator)
        {
            fullKey.push_back('/');
        }
        fullKey.append(key);

        if (value.empty())
        {
            // "key=" still sets the key, to an empty text; it neither removes the key nor leaves
            // it alone.
            return Set(fullKey, VQStd::string_view{});
        }
        // The comparison is exact: "True" or "TRUE" passes through the number parsers, which
        // refuse it, and is stored as text.
        if (value == "true" || value == "false")
        {
            return Set(fullKey, value == "true");
        }
        if (value.size() > MaxKeyPathLength)
        {
            VQ_Error("SettingsRegistry", false,
                "The value of \"%s\" is %zu characters long, more than the %zu a command-line value may hold; nothing is set", fullKey.c_str(),
                value.size(), MaxKeyPathLength);
            return false;
        }
        // The parsers need a zero-terminated text, which a view does not promise, hence the copy.
        const VQStd::string text(value);
        const char* begin = text.c_str();
        const char* end = begin + text.size();
        char* parsedEnd = nullptr;

        // The parsers set errno on a range error but do not clear it on success. Without the reset
        // before each call, an ERANGE left by an earlier one would reject a good number.
        errno = 0;
        const long long signedValue = Locale::ParseLongLong(begin, &parsedEnd);
        // A number counts only if the parser consumed the whole text. "42" ends up here, while
        // "1.5" stops at the point and "12ab" at the 'a', so they move on to the next attempts.
        if (parsedEnd == end && errno != ERANGE)
        {
            return Set(fullKey, static_cast<s64>(signedValue));
        }
        // The unsigned parser negates a leading minus instead of refusing it,
        // also one behind the white space it skips.
        const std::size_t firstVisible = text.find_first_not_of(" \t\n\v\f\r");
        // Only integers that s64 could not hold are of interest here. 9223372036854775808 fits
        // u64, but -9223372036854775809 would come back from the unsigned parser as
        // 9223372036854775807 without any error; skipping it lets the double below take it.
        if (firstVisible == VQStd::string::npos || text[firstVisible] != '-')
        {
            errno = 0;
            const unsigned long long unsignedValue = Locale::ParseUnsignedLongLong(begin, &parsedEnd);
            if (parsedEnd == end && errno != ERANGE)
            {
                return Set(fullKey, static_cast<u64>(unsignedValue));
            }
        }
        // Integers beyond u64, such as 18446744073709551616, also arrive here and are stored as a
        // double, rounded if need be. "1e999" overflows with ERANGE and stays a text.
        errno = 0;
        const double doubleValue = Locale::ParseDouble(begin, &parsedEnd);
        // "inf" and "nan" stay texts: JSON has no such numbers.
        if (parsedEnd == end && errno != ERANGE && std::isfinite(doubleValue))
        {
            return Set(fullKey, doubleValue);
        }
        return Set(fullKey, value);
    }

    // Text, files and documents

    MergeSettingsResult SettingsRegistryImpl::MergeSettings(VQStd::string_view data, Format format, VQStd::string_view anchorKey)
    {
        // The parser writes into its input, so the caller's read-only data is copied. With no file
        // path, error messages speak of "data".
        return MergeSettingsString(VQStd::string(data), format, anchorKey, IO::PathView{});
    }

    MergeSettingsResult SettingsRegistryImpl::MergeSettingsString(VQStd::string jsonData, Format format, VQStd::string_view anchorKey,
                                                                  IO::PathView filePath)
    {
        // Takes the text by value because in-situ parsing decodes strings inside that buffer and
        // lets the document point into it. jsonData therefore has to stay alive and unchanged
        // until the merge is done.
        if (jsonData.empty())
        {
            return Failure("JSON String is empty. No merging to be done");
        }
        const VQStd::string_view file = filePath.Native();
        const VQStd::string source = file.empty() ? VQStd::string("data") : FormatText("registry file \"%.*s\"", Length(file), file.data());
        // The parser stops at a zero byte; settings behind one would be dropped without a word. Zero bytes that
        // only end the text lose nothing.
        const std::size_t zero = jsonData.find('\0');
        // "{}" followed by two zero bytes passes; "{}", a zero byte and another "{}" is refused
        // with offset 2.
        if (zero != VQStd::string::npos && jsonData.find_first_not_of('\0', zero) != VQStd::string::npos)
        {
            return Failure("Unable to parse " + source + FormatText(": a zero byte at offset %zu has more text behind it.", zero));
        }
        rapidjson::Document document;
        // Iterative parsing: a deeply nested file must not exhaust the stack.
        document.ParseInsitu<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag | rapidjson::kParseIterativeFlag>(
            jsonData.data());
        if (document.HasParseError())
        {
            const char* errorText = rapidjson::GetParseError_En(document.GetParseError());
            return Failure("Unable to parse " + source +
                FormatText(" at offset %zu.\nError: %s", document.GetErrorOffset(), errorText ? errorText : "Unknown error."));
        }
        // The root counts as the first level.
        if (!JsonMerger::IsNestingWithin(document, MaxNestingDepth - 1))
        {
            return Failure("Unable to parse " + source + FormatText(": values nest deeper than %zu levels.", MaxNestingDepth));
        }

        // A copy, since renaming legacy roots may rewrite the anchor; from here on the rewritten
        // one is used, also in events and notifications.
        VQStd::string anchor(anchorKey);
        if (document.IsObject() && !RenameLegacyRoots(document, anchor))
        {
            return Failure(FormatText("File has too many root keys. %.*s", Length(filePath.Native()), filePath.Native().data()));
        }
        return MergeSettingsJsonDocument(document, format, anchor, filePath);
    }

    MergeSettingsResult SettingsRegistryImpl::MergeSettingsFile(VQStd::string_view path, Format format, VQStd::string_view anchorKey,
                                                                VQStd::vector<char>* scratchBuffer)
    {
        VQ_UNUSED(scratchBuffer);
        if (path.empty())
        {
            return Failure("Path provided for MergeSettingsFile is empty.");
        }
        if (path.size() > IO::MaxPathLength)
        {
            return Failure(FormatText("Path \"%.*s\" is too long. Either make sure that the provided path is terminated or use a shorter path.",
                Length(path), path.data()));
        }
        // The file functions take a zero-terminated path, but the view may be a slice of a longer
        // text.
        const VQStd::string terminated(path);
        return MergeSettingsFileInternal(terminated.c_str(), format, anchorKey);
    }

    MergeSettingsResult SettingsRegistryImpl::MergeSettingsFileInternal(const char* path, Format format, VQStd::string_view anchorKey)
    {
        VQStd::string jsonData;
        const MergeSettingsResult loaded = LoadJsonFileIntoString(jsonData, path);
        // A load failure is handed on unchanged, with the message that names the file.
        if (!loaded)
        {
            return loaded;
        }
        // Editors on some systems start a UTF-8 file with a byte-order mark; it is no part of the settings.
        constexpr VQStd::string_view ByteOrderMark = "\xEF\xBB\xBF";
        if (VQStd::string_view(jsonData).starts_with(ByteOrderMark))
        {
            // A file holding nothing but the mark becomes empty here and is then refused by
            // MergeSettingsString as empty text.
            jsonData.erase(0, ByteOrderMark.size());
        }
        return MergeSettingsString(std::move(jsonData), format, anchorKey, IO::PathView(path, IO::PosixPathSeparator));
    }

    MergeSettingsResult SettingsRegistryImpl::LoadJsonFileIntoString(VQStd::string& output, const char* path) const
    {
        if (!path)
        {
            return Failure("Path provided for MergeSettingsFile is empty.");
        }
        // The output is expected to be empty on entry, as MergeSettingsFileInternal passes it:
        // standard input is appended to it, while a regular file is read over it from the start.
        const bool fromStdin = VQStd::string_view(path) == "-";
        // Opened for reading, a FIFO (or a device) waits for a writer that may never come: only a regular file is
        // merged. Standard input is the one stream read to its end as it is.
        struct stat status;
        // stat follows symbolic links, so a link to a regular file is accepted. If stat itself
        // fails, for example because the file is missing, the open below reports the error.
        if (!fromStdin && ::stat(path, &status) == 0 && !S_ISREG(status.st_mode))
        {
            return Failure(FormatText("Registry file \"%s\" is not a regular file.", path));
        }
        IO::SystemFile file = fromStdin ? IO::SystemFile::GetStdin() : IO::SystemFile(path, IO::SystemFile::OpenReadOnly);
        if (!file.IsOpen())
        {
            return Failure(FormatText("Unable to open registry file \"%s\".", path));
        }
        if (fromStdin)
        {
            // A pipe has no length to ask for: read it to its end.
            char chunk[4096];
            // A read of 0 bytes ends the loop. Shorter reads are normal for a pipe, so only the
            // bytes actually received are appended.
            for (u64 count = file.Read(sizeof(chunk), chunk); count > 0; count = file.Read(sizeof(chunk), chunk))
            {
                output.append(chunk, static_cast<std::size_t>(count));
            }
            if (output.empty())
            {
                return Failure(FormatText("Registry file \"%s\" is 0 bytes in length. There is no nothing to merge", path));
            }
            return MergeSettingsResult(MergeSettingsReturnCode::Success);
        }
        const u64 length = file.Length();
        if (length == 0)
        {
            return Failure(FormatText("Registry file \"%s\" is 0 bytes in length. There is no nothing to merge", path));
        }
        // If the memory is refused, output stays empty. Length 0 was turned away above, so the
        // size comparison that follows then reports the failure.
        if (Utils::MemoryFor(length))
        {
            output.resize(static_cast<std::size_t>(length));
        }
        if (output.size() != length)
        {
            output.clear();
            return Failure(FormatText("Registry file \"%s\" of %llu bytes cannot be held.", path, static_cast<unsigned long long>(length)));
        }
        u64 total = 0;
        // One read may return less than was asked for. For a file of 10000 bytes, a first read of
        // 4096 is followed by a request for 5904 at offset 4096. A file that shrinks meanwhile
        // ends the loop early and fails below; bytes added after the length was taken are not
        // read.
        while (total < length)
        {
            const u64 count = file.Read(length - total, output.data() + total);
            if (count == 0)
            {
                break;
            }
            total += count;
        }
        if (total != length)
        {
            // Partly read text is thrown away, so that a cut-off file cannot be mistaken for
            // complete settings.
            output.clear();
            return Failure(FormatText("Unable to read registry file \"%s\".", path));
        }
        return MergeSettingsResult(MergeSettingsReturnCode::Success);
    }

    MergeSettingsResult SettingsRegistryImpl::MergeSettingsJsonDocument(rapidjson::Document& document, Format format, VQStd::string_view anchorKey,
                                                                        IO::PathView filePath)
    {
        // Checks format and anchor, resolves imports, then applies the patch under the write lock
        // and notifies after releasing it. The checks up to the visit test touch neither the
        // registry nor its events, so a merge refused there leaves no trace.
        MergeSettingsResult result;
        const auto wouldOverwriteRoot = [format, anchorKey](const rapidjson::Value& patch)
        { return format == Format::JsonMergePatch && anchorKey.empty() && !patch.IsObject(); };
        const char* const overwriteRootMessage =
            "Cannot merge settings registry JSON data due to root element field with a non-JSON Object using the JSON Merge Patch approach. "
            "The JSON MergePatch algorithm would overwrite all settings at the supplied root-key path and therefore merging has been "
            "disallowed to prevent field destruction.\nTo merge the supplied settings registry file, the settings within it must be placed "
            "within a JSON Object '{}' in order to allow moving of its fields using the root-key as an anchor.";
        if (wouldOverwriteRoot(document))
        {
            return Failure(overwriteRootMessage);
        }
        if (format != Format::JsonPatch && format != Format::JsonMergePatch)
        {
            return Failure(FormatText("Provided format for merging settings into the Setting Registry is unsupported. Format enum value is %d",
                static_cast<int>(format)));
        }
        const VQStd::string_view anchorText = AnchorPointerText(anchorKey);
        rapidjson::Pointer anchorPointer;
        if (!anchorText.empty())
        {
            anchorPointer = rapidjson::Pointer(anchorText.data(), anchorText.size());
            // A JSON Pointer has to begin with a separator, so an anchor such as "A/b" is refused
            // here.
            if (!anchorPointer.IsValid())
            {
                return Failure(FormatText("Anchor path \"%.*s\" is invalid.", Length(anchorKey), anchorKey.data()));
            }
            // Each name in the anchor is one token: "/A/b" has two. The limit bounds how many
            // levels a merge can create on its way to the anchor.
            if (anchorPointer.GetTokenCount() > SettingsInternal::MaxKeyPathTokens)
            {
                return Failure(FormatText("The anchor path has %zu names, more than the %zu a key written to may have.",
                    static_cast<std::size_t>(anchorPointer.GetTokenCount()), SettingsInternal::MaxKeyPathTokens));
            }
        }

        // Imports are resolved out of the lock, into the parsed document's own allocator, relative to the merged file.
        VQStd::string importMessages;
        BaseJsonImporter importer;
        JsonImportSettings importSettings;
        importSettings.m_jsonImporter = &importer;
        importSettings.m_sourceFilePath = IO::FixedMaxPath(filePath);
        importSettings.m_issueCallback = [&importMessages](VQStd::string_view message, JsonSerializationResult::ResultCode code, VQStd::string_view)
        {
            importMessages.append(message.data(), message.size());
            importMessages += '\n';
            // The code goes back unchanged: the callback gathers texts for the result and does not
            // influence how the resolution proceeds.
            return code;
        };
        JsonImportResolver::ImportPathStack importPathStack{importSettings.m_sourceFilePath};
        StackedString importElement(StackedString::Format::JsonPointer);
        rapidjson::Value resolved;
        const JsonSerializationResult::ResultCode imported = JsonImportResolver::ResolveImportsInOrder(
            resolved, document.GetAllocator(), document, importPathStack, importSettings, importElement);
        // The result carries the import messages but starts as Unset, so a failure combined into
        // it later becomes Failure and not PartialSuccess.
        result = MergeSettingsResult(MergeSettingsReturnCode::Unset, std::move(importMessages));
        if (imported.GetProcessing() != JsonSerializationResult::Processing::Completed)
        {
            // A failed resolution leaves nothing resolved to merge, and merging the bare value would overwrite the anchor.
            return result.Combine(MergeSettingsReturnCode::Failure);
        }
        if (wouldOverwriteRoot(resolved))
        {
            // An imported file can bring in a root that is not an object just as well as the merged text can.
            return result.Combine(Failure(overwriteRootMessage));
        }
        if (!JsonMerger::IsNestingWithin(resolved, MaxNestingDepth - 1))
        {
            // Each file is bounded when read, but imports placed deep inside each other add up.
            return result.Combine(Failure(FormatText("The imported settings nest deeper than %zu levels.", MaxNestingDepth)));
        }

        // Changed locations come from the success reports of the patch code; the first failure explains a failed patch.
        // The set only answers "seen before?": a search of the list made a large merge quadratic.
        VQStd::vector<VQStd::string> changedPaths;
        VQStd::unordered_set<VQStd::string> seenPaths;
        const auto noteChanged = [this, &changedPaths, &seenPaths](VQStd::string_view path)
        {
            // The notification switch is tested first, so with notifications off neither container
            // grows. The list keeps the order in which locations first changed, which the set
            // alone would lose.
            if (m_notifyForMergeOperations && seenPaths.emplace(path).second)
            {
                changedPaths.emplace_back(path);
            }
        };
        VQStd::string patchError;
        // Only Halted counts as a failed patch. The issue callback and both merge branches share
        // this test, so they agree on what a failure is.
        const auto isHalting = [](JsonSerializationResult::ResultCode code)
        { return code.GetProcessing() == JsonSerializationResult::Processing::Halted; };
        JsonApplyPatchSettings patchSettings;
        patchSettings.m_issueCallback = [&](VQStd::string_view message, JsonSerializationResult::ResultCode code, VQStd::string_view path)
        {
            if (isHalting(code))
            {
                if (patchError.empty())
                {
                    // The failure text goes inside a sentence of its own; drop its full stop.
                    if (message.ends_with('.'))
                    {
                        message.remove_suffix(1);
                    }
                    patchError = FormatText("%s at \"%.*s\": %.*s", code.ToString({}).c_str(), Length(path), path.data(), Length(message),
                                            message.data());
                }
            }
            else if (!m_notifyForMergeOperations)
            {
                // Nobody is told of changes: finding them, which resolves paths in the patch again, is wasted.
            }
            else if (message.starts_with("Successfully added JSON field") || message.starts_with("Successfully updated JSON field") ||
                     message.starts_with("Successfully removed member") || message == "Successfully applied \"add\" operation." ||
                     message == "Successfully applied \"remove\" operation." || message == "Successfully applied \"replace\" operation.")
            {
                // These reports are recognised by their wording. If the patch code changes one of
                // the texts, its notifications stop without any error, so both places must change
                // together.
                noteChanged(path);
            }
            else if (message == "Successfully applied patch to target using JSON Merge Patch.")
            {
                // A scalar, array or empty object in the patch replaces or creates the value at this level.
                const rapidjson::Value* patched = &resolved;
                if (!path.empty())
                {
                    const rapidjson::Pointer pointer(path.data(), path.size());
                    // The report gives a path inside the patch, so the value is looked up there
                    // and not in the registry. A path that cannot be resolved gives null and is
                    // not noted.
                    patched = pointer.IsValid() ? pointer.Get(resolved) : nullptr;
                }
                // For the patch {"a":{"b":1}} the object at "/a" is merely walked through, so this
                // branch skips it; for {"a":{}} or {"a":5} the location "/a" itself is noted.
                if (patched && (!patched->IsObject() || patched->MemberCount() == 0))
                {
                    noteChanged(path);
                }
            }
            return code;
        };

        {
            // Tested before the merge event is opened: a merge refused here pushes no file path
            // and signals no event.
            ScopedLock lock = LockForWriting();
            // Held here, a visit depth above 0 is this thread's own visitor writing.
            if (m_visitDepth != 0)
            {
                return Failure("The settings registry is being visited by this thread: no merging to be done");
            }
        }
        // Lives until the function returns, so the order is pre-merge event, patch, notifications,
        // post-merge event. It sits outside the block that takes the lock below, which is released
        // before the destructor signals.
        const ScopedMergeEvent mergeEvent(*this, MergeEventArgs{filePath.Native(), anchorKey});
        SettingsType anchorType;
        bool merged = false;
        {
            ScopedLock lock = LockForWriting();
            // Creating a pointer to an array index past the end fills the gap with nulls, so
            // "/list/1000000" on a short array would add a huge number of elements. The answer
            // depends on the current settings, so it is checked under the same lock that covers
            // the patch.
            if (!anchorText.empty() && !SettingsInternal::IsKeyPathWithinArrayPadding(m_settings, anchorPointer))
            {
                return Failure(FormatText("Anchor path \"%.*s\" lies too far past the end of an array.", Length(anchorKey), anchorKey.data()));
            }
            rapidjson::Document::AllocatorType& allocator = m_settings.GetAllocator();
            const auto anchorTarget = [&]() -> rapidjson::Value&
            {
                // Create adds the levels that are missing: "/A/b" in an empty object yields
                // {"A":{"b":null}}. It changes the registry, so it must be called only when the
                // anchor is really meant to exist.
                return anchorText.empty() ? static_cast<rapidjson::Value&>(m_settings) : anchorPointer.Create(m_settings, allocator);
            };
            if (format == Format::JsonMergePatch)
            {
                rapidjson::Value& target = anchorTarget();
                merged = !isHalting(JsonSerialization::ApplyPatch(target, allocator, resolved, JsonMergeApproach::JsonMergePatch, patchSettings));
                // The type is read while the lock is still held; the reference to the target must
                // not be used after it is released.
                anchorType = GetTypeOf(target);
            }
            else
            {
                // A failing patch must leave the registry as it was, the anchor included.
                rapidjson::Value working;
                // Get finds the anchor without creating it. If it does not exist, the patch is
                // applied to a null value.
                const rapidjson::Value* existing = anchorText.empty() ? &m_settings : anchorPointer.Get(m_settings);
                if (existing)
                {
                    JsonDeepCopy(working, *existing, allocator);
                }
                merged = !isHalting(JsonSerialization::ApplyPatch(working, allocator, resolved, JsonMergeApproach::JsonPatch, patchSettings));
                if (merged)
                {
                    rapidjson::Value& target = anchorTarget();
                    // The patched copy uses the registry's own allocator, so it can be swapped in
                    // without another deep copy.
                    target.Swap(working);
                    anchorType = GetTypeOf(target);
                }
            }
        }

        if (merged)
        {
            // Runs after the lock is released. With merge notifications switched off the list is
            // empty and only the anchor is announced.
            for (const VQStd::string& changed : changedPaths)
            {
                if (changed.empty())
                {
                    continue; // the anchor itself is announced once, below
                }
                // Patch paths are relative to the anchor. The anchor without its trailing
                // separator is used, so "/A/" and "/b" give "/A/b" and not "/A//b".
                const VQStd::string key = VQStd::string(anchorText) + changed;
                SignalNotifier(key, GetType(key));
            }
            SignalNotifier(anchorKey, anchorType);
        }
        else
        {
            const VQStd::string_view file = filePath.Native();
            // Names the file when there is one; text merged without a path is reported with the
            // patch error alone.
            const VQStd::string reason = file.empty() ? patchError : FormatText("%s in \"%.*s\"", patchError.c_str(), Length(file), file.data());
            result.Combine(Failure(FormatText("Failed to fully merge data into registry. Merge failed with resultCode %s.", reason.c_str())));
        }
        return result;
    }
} // namespace VQ
