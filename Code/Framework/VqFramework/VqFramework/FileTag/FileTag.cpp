#include <VqFramework/FileTag/FileTag.h>

#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/AsciiCase.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <cctype>
#include <cstdio>

namespace VqFramework::FileTag
{
    const char* IncludeFileName = "include";
    const char* ExcludeFileName = "exclude";
    const char* FileTags[5] = { "ignore", "error", "productdependency", "editoronly", "shader" };

    namespace
    {
        void LowerCase(VQStd::string& text)
        {
            for (char& c : text)
            {
                c = VQ::StringFunc::Ascii::ToLower(c);
            }
        }

        template<class... Args>
        VQStd::string Format(const char* format, Args... args)
        {
            char text[1024];
            std::snprintf(text, sizeof(text), format, args...);
            return text;
        }

        //! The entry whose key resolves to the same path as `path`, or the end.
        FileTagMap::iterator FindResolved(FileTagMap& map, const VQStd::string& path)
        {
            const VQStd::string resolved = ResolveTagFilePath(path);
            for (auto entry = map.begin(); entry != map.end(); ++entry)
            {
                if (ResolveTagFilePath(entry->first) == resolved)
                {
                    return entry;
                }
            }
            return map.end();
        }
    } // namespace

    void LowerCaseTags(VQStd::vector<VQStd::string>& tags)
    {
        for (VQStd::string& tag : tags)
        {
            LowerCase(tag);
        }
    }

    void LowerCaseTagSet(TagSet& tags)
    {
        TagSet lowered;
        for (VQStd::string tag : tags)
        {
            LowerCase(tag);
            lowered.insert(std::move(tag));
        }
        tags.swap(lowered);
    }

    VQStd::string ResolveTagFilePath(const VQStd::string& path)
    {
        // A path that does not resolve (one longer than the buffer, or any without a file IO) stands for
        // itself: taken as the empty text it would equal every other such path.
        char resolved[1024] = {};
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        VQStd::string text = fileIO != nullptr && fileIO->ResolvePath(path.c_str(), resolved, sizeof(resolved)) ? VQStd::string(resolved) : path;
        for (char& c : text)
        {
            c = c == '\\' ? '/' : c;
        }
        return text;
    }

    void FileTagData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileTagData>()
                ->Version(2)
                ->Field("FilePatternType", &FileTagData::m_filePatternType)
                ->Field("FileTags", &FileTagData::m_fileTags)
                ->Field("Comment", &FileTagData::m_comment);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<FileTagData>("Definition", "Files/Patterns and their associated tags.")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->DataElement(VQ::Crc32("ComboBox"), &FileTagData::m_filePatternType, "File Pattern",
                        "File Pattern can either be an exact value, a regex or a wildcard.")
                    ->DataElement(0, &FileTagData::m_fileTags, "File Tags", "List of tags associated with the file/pattern.")
                    ->DataElement(0, &FileTagData::m_comment, "Comment", "Comment for the file tag definition");
            }
        }
    }

    void FileTagAsset::Reflect(VQ::ReflectContext* context)
    {
        FileTagData::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileTagAsset>()->Version(1)->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::EnableForAssetEditor), true)->Field("FileTagMap", &FileTagAsset::m_fileTagMap);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<FileTagAsset>("Definition", "Asset storing all the file/pattern tagging information.")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->DataElement(0, &FileTagAsset::m_fileTagMap, "File Tag Map", "Container for storing file tagging information.");
            }
        }
    }

    FileTagManager::FileTagManager()
    {
        FileTagsEventBus::Handler::BusConnect();
    }

    FileTagManager::~FileTagManager()
    {
        FileTagsEventBus::Handler::BusDisconnect();
        m_fileTagsMap.clear();
    }

    FileTagAsset* FileTagManager::GetFileTagAsset(FileTagType fileTagType)
    {
        VQStd::unique_ptr<FileTagAsset>& asset = m_fileTagsMap[fileTagType];
        if (!asset)
        {
            asset = VQStd::make_unique<FileTagAsset>();
        }
        return asset.get();
    }

    bool FileTagManager::Save(FileTagType fileTagType, const VQStd::string& destinationFilePath)
    {
        FileTagAsset* asset = GetFileTagAsset(fileTagType);
        const VQ::IO::Path target = destinationFilePath.empty() ? FileTagQueryManager::GetDefaultFileTagFilePath(fileTagType)
                                                                : VQ::IO::Path(destinationFilePath, '/');
        const std::string_view extension(target.Extension().Native().data(), target.Extension().Native().size());
        const std::string_view expected = FileTagAsset::Extension();
        if (extension.size() < expected.size() || extension.substr(extension.size() - expected.size()) != expected)
        {
            VQ_Error("FileTag", false, "Unable to save tag file (%s). Invalid file extension, file tag can only have (%s) extension.\n",
                target.c_str(), FileTagAsset::Extension());
            return false;
        }
        return VQ::Utils::SaveObjectToFile(target.c_str(), VQ::DataStream::StreamXml, asset, VQ::VqTypeInfo<FileTagAsset>::Uuid(),
            AssetSystem::GetMessageSerializeContext(), 0);
    }

    TagOutcome FileTagManager::AddFileTags(const VQStd::string& filePath, FileTagType fileTagType, const VQStd::vector<VQStd::string>& fileTags)
    {
        return AddTagsInternal(filePath, fileTagType, fileTags, FilePatternType::Exact);
    }

    TagOutcome FileTagManager::RemoveFileTags(const VQStd::string& filePath, FileTagType fileTagType, const VQStd::vector<VQStd::string>& fileTags)
    {
        return RemoveTagsInternal(filePath, fileTagType, fileTags, FilePatternType::Exact);
    }

    TagOutcome FileTagManager::AddFilePatternTags(const VQStd::string& pattern, FilePatternType filePatternType, FileTagType fileTagType,
        const VQStd::vector<VQStd::string>& fileTags)
    {
        return AddTagsInternal(pattern, fileTagType, fileTags, filePatternType);
    }

    TagOutcome FileTagManager::RemoveFilePatternTags(const VQStd::string& pattern, FilePatternType filePatternType, FileTagType fileTagType,
        const VQStd::vector<VQStd::string>& fileTags)
    {
        return RemoveTagsInternal(pattern, fileTagType, fileTags, filePatternType);
    }

    TagOutcome FileTagManager::AddTagsInternal(
        VQStd::string filePath, FileTagType fileTagType, VQStd::vector<VQStd::string> fileTags, FilePatternType filePatternType)
    {
        if (filePatternType == FilePatternType::Exact && !VQ::StringFunc::AssetDatabasePath::Normalize(filePath))
        {
            return TagOutcome::Failure(Format("Unable to normalize file (%s). Unable to add tags to the file.\n", filePath.c_str()));
        }
        LowerCaseTags(fileTags);
        FileTagMap& map = GetFileTagAsset(fileTagType)->m_fileTagMap;
        auto entry = FindResolved(map, filePath);
        if (entry == map.end())
        {
            map[filePath] = FileTagData(TagSet(fileTags.begin(), fileTags.end()), filePatternType);
            return TagOutcome::Success({});
        }
        FileTagData& data = entry->second;
        if (filePatternType != FilePatternType::Exact && filePatternType != data.m_filePatternType)
        {
            return TagOutcome::Failure(Format("Pattern (%s) patternType (%d) does not match. Expected pattern type (%d)).\n", filePath.c_str(),
                static_cast<int>(filePatternType), static_cast<int>(data.m_filePatternType)));
        }
        VQStd::string notes;
        for (const VQStd::string& tag : fileTags)
        {
            if (!data.m_fileTags.insert(tag).second)
            {
                notes += Format("File tag (%s) already present for file/pattern (%s).\n", tag.c_str(), filePath.c_str());
            }
        }
        return TagOutcome::Success(notes);
    }

    TagOutcome FileTagManager::RemoveTagsInternal(
        VQStd::string filePath, FileTagType fileTagType, VQStd::vector<VQStd::string> fileTags, FilePatternType filePatternType)
    {
        if (filePatternType == FilePatternType::Exact && !VQ::StringFunc::AssetDatabasePath::Normalize(filePath))
        {
            return TagOutcome::Failure(Format("Unable to normalize file (%s). Unable to remove the file.\n", filePath.c_str()));
        }
        LowerCaseTags(fileTags);
        FileTagMap& map = GetFileTagAsset(fileTagType)->m_fileTagMap;
        auto entry = FindResolved(map, filePath);
        if (entry == map.end())
        {
            return TagOutcome::Failure(Format("Unable to find file/pattern (%s) for removal.\n", filePath.c_str()));
        }
        FileTagData& data = entry->second;
        if (filePatternType != FilePatternType::Exact && filePatternType != data.m_filePatternType)
        {
            return TagOutcome::Failure(Format("Pattern (%s) patternType (%d) does not match. Expected pattern type is (%d)).\n",
                filePath.c_str(), static_cast<int>(filePatternType), static_cast<int>(data.m_filePatternType)));
        }
        VQStd::string notes;
        for (const VQStd::string& tag : fileTags)
        {
            if (data.m_fileTags.erase(tag) == 0)
            {
                notes += Format("File tag (%s) does not exist for file/pattern (%s).\n", tag.c_str(), filePath.c_str());
            }
        }
        if (data.m_fileTags.empty() && entry->first == filePath)
        {
            // Only the emptied entry can go, and only when it is stored under this very text: one found through
            // resolution stays, empty. Another entry stored under the text keeps its tags, none was removed from it.
            map.erase(entry);
        }
        return TagOutcome::Success(notes);
    }
} // namespace VqFramework::FileTag
