#include <VqToolsFramework/Metadata/MetadataManager.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <rapidjson/pointer.h>

#include <limits>
#include <memory>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "MetadataManager";
        constexpr const char* VersionField = "__version";
        constexpr const char* FileVersionMember = "FileVersion";

        using JsonSerializationResult = VQ::JsonSerializationResult::ResultCode;

        int Len(VQStd::string_view text) { return static_cast<int>(text.size()); }

        VQStd::string InvalidKey(VQStd::string_view key, VQ::IO::PathView file)
        {
            return VQStd::string::format("Invalid JSONPath key `%.*s` provided for file %.*s", Len(key), key.data(),
                Len(file.Native()), file.Native().data());
        }

        //! Without a file IO instance the local file system answers: a corrupt side file must never
        //! pass for a missing one, or a set would write over it.
        VQ::u64 FileSize(const VQ::IO::Path& path)
        {
            VQ::u64 size = 0;
            std::unique_ptr<VQ::IO::LocalFileIO> localIO;
            VQ::IO::FileIOBase* io = VQ::IO::FileIOBase::GetInstance();
            if (io == nullptr)
            {
                localIO = std::make_unique<VQ::IO::LocalFileIO>();
                io = localIO.get();
            }
            io->Size(path.c_str(), size);
            return size;
        }

        //! Whether storing at the key only adds to the document: every value that already lies on the way to the key is an object,
        //! or an array reached by the index of an element it has. Making the value would otherwise replace a value of another kind,
        //! and with it data that is not the manager's (or grow an array to any index the key names).
        bool OnlyAdds(const rapidjson::Value& root, const rapidjson::Pointer& pointer)
        {
            if (pointer.GetTokenCount() == 0)
            {
                return false; // the whole document: the value would take the place of every other one
            }
            const rapidjson::Value* value = &root;
            for (size_t index = 0; index < pointer.GetTokenCount() && value; ++index)
            {
                const rapidjson::Pointer::Token& token = pointer.GetTokens()[index];
                if (value->IsObject())
                {
                    const auto member = value->FindMember(rapidjson::StringRef(token.name, token.length));
                    value = member == value->MemberEnd() ? nullptr : &member->value;
                }
                else if (value->IsArray() && token.index != rapidjson::kPointerInvalidIndex && token.index < value->Size())
                {
                    value = &(*value)[token.index];
                }
                else
                {
                    return false;
                }
            }
            return true;
        }
    } // namespace

    void MetadataManager::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MetadataManager, VQ::Component>()->Version(1);
        }
    }

    VQ::IO::Path MetadataManager::ToMetadataPath(VQ::IO::Path file)
    {
        const VQ::IO::PathView extension = file.Extension();
        if (extension == VQ::IO::PathView(".meta"))
        {
            return file;
        }
        VQStd::string replaced(extension.Native());
        replaced += ".meta";
        file.ReplaceExtension(VQ::IO::PathView(replaced));
        return file;
    }

    VQStd::expected<const VQ::Serialize::ClassData*, VQStd::string> MetadataManager::GetClassData(const VQ::Uuid& typeId)
    {
        VQ::SerializeContext* context = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (context == nullptr)
        {
            return VQStd::unexpected(VQStd::string("Could not retrieve SerializeContext"));
        }
        const VQ::Serialize::ClassData* classData = context->FindClassData(typeId);
        if (classData == nullptr)
        {
            const auto id = typeId.ToString<VQStd::string>();
            return VQStd::unexpected(VQStd::string::format("Type %.*s must be registered with serialize context.", Len(id), id.data()));
        }
        return classData;
    }

    VQ::Outcome<bool, VQStd::string> MetadataManager::GetJson(VQ::IO::PathView file, VQStd::string_view key, rapidjson::Document& outJson)
    {
        const VQ::IO::Path metadataPath = ToMetadataPath(VQ::IO::Path(file));
        const rapidjson::Pointer pointer(key.data(), key.size());
        if (!pointer.IsValid())
        {
            return VQ::Outcome<bool, VQStd::string>::Failure(InvalidKey(key, file));
        }
        auto read = VQ::JsonSerializationUtils::ReadJsonFile(metadataPath.Native(), std::numeric_limits<size_t>::max());
        if (read.IsSuccess())
        {
            const rapidjson::Value* found = pointer.Get(read.GetValue());
            if (found == nullptr)
            {
                return VQ::Outcome<bool, VQStd::string>::Failure(VQStd::string::format("Metadata file `%.*s`: JSONPath key %.*s does not exist",
                    Len(file.Native()), file.Native().data(), Len(key), key.data()));
            }
            rapidjson::Document copy;
            copy.CopyFrom(*found, copy.GetAllocator());
            outJson.Swap(copy);
            return VQ::Outcome<bool, VQStd::string>::Success(true);
        }
        if (FileSize(metadataPath) == 0)
        {
            return VQ::Outcome<bool, VQStd::string>::Success(false);
        }
        return VQ::Outcome<bool, VQStd::string>::Failure(VQStd::string::format("Metadata file `%.*s`: Failed to load metadata JSON - %s",
            Len(file.Native()), file.Native().data(), read.GetError().c_str()));
    }

    VQ::Outcome<bool, VQStd::string> MetadataManager::GetValue(VQ::IO::PathView file, VQStd::string_view key, void* outValue, const VQ::Uuid& typeId)
    {
        rapidjson::Document json;
        auto found = GetJson(file, key, json);
        if (!found.IsSuccess() || !found.GetValue())
        {
            return found;
        }
        VQ::JsonDeserializerSettings settings;
        const JsonSerializationResult result = VQ::JsonSerialization::Load(outValue, typeId, json, settings);
        // A value the serializer has no JSON form for (an infinity or not-a-number) comes back unsupported, not halted, with
        // an empty object in its place: written, it would replace the stored value and read back as success with nothing.
        if (result.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted ||
            result.GetOutcome() >= VQ::JsonSerializationResult::Outcomes::Unsupported)
        {
            return VQ::Outcome<bool, VQStd::string>::Failure(
                VQStd::string::format("Failed to deserialize JSON for metadata file %.*s", Len(file.Native()), file.Native().data()));
        }
        return VQ::Outcome<bool, VQStd::string>::Success(true);
    }

    VQ::Outcome<bool, VQStd::string> MetadataManager::GetValueVersion(VQ::IO::PathView file, VQStd::string_view key, int& version)
    {
        rapidjson::Document json;
        auto found = GetJson(file, key, json);
        if (!found.IsSuccess() || !found.GetValue())
        {
            return found;
        }
        if (!json.IsObject())
        {
            return VQ::Outcome<bool, VQStd::string>::Failure(VQStd::string::format(
                "Cannot get version for key %.*s in file %.*s.  Stored value is not an object", Len(key), key.data(), Len(file.Native()),
                file.Native().data()));
        }
        const auto member = json.FindMember(VersionField);
        if (member == json.MemberEnd())
        {
            return VQ::Outcome<bool, VQStd::string>::Failure(VQStd::string::format(
                "Cannot get version for key %.*s in file %.*s.  Stored value does not have a version", Len(key), key.data(),
                Len(file.Native()), file.Native().data()));
        }
        // The manager writes the version as a non-negative int. Anything else (a hand edit, a number past the int
        // range that would wrap to a negative version) is refused: read as 0, it would have the caller upgrade
        // current data from the oldest form.
        if (!member->value.IsUint() || !member->value.IsInt())
        {
            return VQ::Outcome<bool, VQStd::string>::Failure(VQStd::string::format(
                "Cannot get version for key %.*s in file %.*s.  Stored version is not a non-negative 32-bit integer", Len(key), key.data(),
                Len(file.Native()), file.Native().data()));
        }
        version = member->value.GetInt();
        return VQ::Outcome<bool, VQStd::string>::Success(true);
    }

    VQ::Outcome<void, VQStd::string> MetadataManager::SetValue(VQ::IO::PathView file, VQStd::string_view key, const void* inValue, const VQ::Uuid& typeId)
    {
        using Result = VQ::Outcome<void, VQStd::string>;
        const VQ::IO::Path metadataPath = ToMetadataPath(VQ::IO::Path(file));
        const rapidjson::Pointer pointer(key.data(), key.size());
        const rapidjson::Pointer fileVersionPointer("/FileVersion");
        if (!pointer.IsValid())
        {
            return Result::Failure(InvalidKey(key, file));
        }
        // Every set rewrites the file's version member: a value kept at or under it would turn the version into
        // something else on disk and be wiped by the next set of any other key.
        if (pointer.GetTokenCount() > 0 &&
            VQStd::string_view(pointer.GetTokens()[0].name, pointer.GetTokens()[0].length) == FileVersionMember)
        {
            return Result::Failure(VQStd::string::format(
                "Metadata file `%.*s`: JSONPath key %.*s lies in the reserved member %s; Aborting Set", Len(file.Native()),
                file.Native().data(), Len(key), key.data(), FileVersionMember));
        }

        rapidjson::Document document;
        auto read = VQ::JsonSerializationUtils::ReadJsonFile(metadataPath.Native(), std::numeric_limits<size_t>::max());
        if (read.IsSuccess())
        {
            document.Swap(const_cast<rapidjson::Document&>(read.GetValue()));
        }
        else if (FileSize(metadataPath) != 0)
        {
            return Result::Failure(VQStd::string::format(
                "Metadata file `%.*s` exists on disk but failed to read.  Metadata file may be corrupt.  Aborting Set for %.*s.  Error - %.*s",
                Len(file.Native()), file.Native().data(), Len(key), key.data(), Len(read.GetError()), read.GetError().data()));
        }
        if (read.IsSuccess() && !document.IsObject())
        {
            return Result::Failure(VQStd::string::format(
                "Metadata file `%.*s` exists on disk but failed to read.  Metadata file may be corrupt.  Aborting Set for %.*s.  Error - %s",
                Len(file.Native()), file.Native().data(), Len(key), key.data(), "the document is not a JSON object"));
        }
        if (!document.IsObject())
        {
            document.SetObject();
        }
        if (!OnlyAdds(document, pointer))
        {
            return Result::Failure(VQStd::string::format(
                "Metadata file `%.*s`: JSONPath key %.*s leads through a value that is no object; Aborting Set so that it is kept", Len(file.Native()),
                file.Native().data(), Len(key), key.data()));
        }

        auto classData = GetClassData(typeId);
        if (!classData)
        {
            return Result::Failure(classData.error());
        }

        const VQStd::string shownFile(file.Native());
        VQ::JsonSerializerSettings settings;
        settings.m_issueCallback = [&shownFile](VQStd::string_view message, JsonSerializationResult result, VQStd::string_view path) {
            if (result.GetOutcome() >= VQ::JsonSerializationResult::Outcomes::Unavailable)
            {
                VQ_Warning(Window, false, "Metadata file `%.*s`: Path %.*s - %.*s\n", Len(shownFile), shownFile.data(), Len(path), path.data(),
                    Len(message), message.data());
            }
            return result;
        };

        auto& allocator = document.GetAllocator();
        rapidjson::Value fileVersion;
        const int metadataVersion = MetadataVersion;
        VQ::JsonSerialization::Store(fileVersion, allocator, &metadataVersion, nullptr, VQ::VqTypeInfo<int>::Uuid(), settings);

        rapidjson::Value stored;
        const JsonSerializationResult result = VQ::JsonSerialization::Store(stored, allocator, inValue, nullptr, typeId, settings);
        if (stored.IsObject())
        {
            if (stored.FindMember(VersionField) == stored.MemberEnd())
            {
                stored.AddMember(rapidjson::StringRef(VersionField), rapidjson::Value((*classData)->m_version), allocator);
            }
            else
            {
                const auto id = typeId.ToString<VQStd::string>();
                VQ_Warning(Window, false, "Type %s (%s) already has reserved field %s which is intended for version tracking",
                    (*classData)->m_name, id.c_str(), VersionField);
            }
        }
        // A value the serializer has no JSON form for (an infinity or not-a-number) comes back unsupported, not halted, with
        // an empty object in its place: written, it would replace the stored value and read back as success with nothing.
        if (result.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted ||
            result.GetOutcome() >= VQ::JsonSerializationResult::Outcomes::Unsupported)
        {
            const VQStd::string text = result.ToString("");
            return Result::Failure(VQStd::string::format("Metadata file %.*s - failed to serialize %.*s value to JSON: %.*s", Len(file.Native()),
                file.Native().data(), Len(key), key.data(), Len(text), text.data()));
        }

        fileVersionPointer.Create(document, allocator) = std::move(fileVersion);
        pointer.Create(document, allocator) = std::move(stored);
        return VQ::JsonSerializationUtils::WriteJsonFile(document, metadataPath.Native());
    }
} // namespace VqToolsFramework
