#pragma once
// File tags: short lower-case words attached to files and to file-name
// patterns, in two independent sets, the include tags and the exclude tags.
// Each set is stored in a tag file ("filetag", an XML object stream) that maps
// a path, a wildcard pattern or a regular expression to its tags. The tag
// manager edits and saves the sets; the query managers load them and answer
// which tags a file carries. Tags are compared in lower case.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <map>
#include <mutex>
#include <set>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework::FileTag
{
    enum class FileTagType : int
    {
        Include = 0,
        Exclude = 1,
    };

    enum class FilePatternType : VQ::u8
    {
        Exact = 0,
        Wildcard = 1,
        Regex = 2,
    };

    //! Stored as the unsigned 8-bit integer it is.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<FilePatternType>) { return VQ::VqTypeInfo<VQ::u8>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<FilePatternType>) { return VQ::TypeNameString("FilePatternType"); }

    extern const char* IncludeFileName;
    extern const char* ExcludeFileName;
    //! The well-known tags: "ignore", "error", "productdependency", "editoronly", "shader".
    extern const char* FileTags[5];

    using TagSet = VQStd::set<VQStd::string>;

    struct FileTagData
    {
        VQ_TYPE_INFO(FileTagData, "{5F66E43B-548B-4AA8-8CD8-F6924F6031E6}");

        FileTagData() = default;
        FileTagData(TagSet fileTags, FilePatternType filePatternType, const VQStd::string& comment = {})
            : m_filePatternType(filePatternType)
            , m_fileTags(std::move(fileTags))
            , m_comment(comment)
        {
        }

        static void Reflect(VQ::ReflectContext* context);

        FilePatternType m_filePatternType = FilePatternType::Exact;
        TagSet m_fileTags;
        VQStd::string m_comment;
    };

    using FileTagMap = VQStd::map<VQStd::string, FileTagData>;

    //! The content of one tag file.
    class FileTagAsset : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(FileTagAsset, "{F3BE5CAB-85B7-44B7-9495-863863F6B267}", VQ::Data::AssetData);

        ~FileTagAsset() override = default;

        static const char* GetDisplayName() { return "File Tag"; }
        static const char* GetGroup() { return "FileTag"; }
        static const char* Extension() { return "filetag"; }

        static void Reflect(VQ::ReflectContext* context);

        FileTagMap m_fileTagMap;
    };

    void LowerCaseTags(VQStd::vector<VQStd::string>& tags);
    void LowerCaseTagSet(TagSet& tags);
    //! The path as the installed file IO resolves it, with forward slashes.
    VQStd::string ResolveTagFilePath(const VQStd::string& path);

    using TagOutcome = VQ::Outcome<VQStd::string, VQStd::string>;

    //! Edits the tag sets; one handler.
    class FileTagsEvent : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~FileTagsEvent() = default;

        virtual bool Save(FileTagType fileTagType, const VQStd::string& destinationFilePath) = 0;
        //! Success lists, a line each, the tags that were already there.
        virtual TagOutcome AddFileTags(const VQStd::string& filePath, FileTagType fileTagType, const VQStd::vector<VQStd::string>& fileTags) = 0;
        //! Success lists, a line each, the tags that were not there.
        virtual TagOutcome RemoveFileTags(
            const VQStd::string& filePath, FileTagType fileTagType, const VQStd::vector<VQStd::string>& fileTags) = 0;
        virtual TagOutcome AddFilePatternTags(const VQStd::string& pattern, FilePatternType filePatternType, FileTagType fileTagType,
            const VQStd::vector<VQStd::string>& fileTags) = 0;
        virtual TagOutcome RemoveFilePatternTags(const VQStd::string& pattern, FilePatternType filePatternType, FileTagType fileTagType,
            const VQStd::vector<VQStd::string>& fileTags) = 0;
    };
    using FileTagsEventBus = VQ::EBus<FileTagsEvent>;

    //! Answers which tags a file carries; addressed by the tag type.
    class QueryFileTagsEvent : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = int;
        using MutexType = std::recursive_mutex;

        virtual ~QueryFileTagsEvent() = default;

        virtual bool Load(const VQStd::string& filePath) = 0;
        virtual bool LoadEngineDependencies(const VQStd::string& filePath) = 0;
        virtual bool Match(const VQStd::string& filePath, VQStd::vector<VQStd::string> fileTags) = 0;
        virtual TagSet GetTags(const VQStd::string& filePath) = 0;
    };
    using QueryFileTagsEventBus = VQ::EBus<QueryFileTagsEvent>;

    class FileTagManager : public FileTagsEventBus::Handler
    {
    public:
        FileTagManager();
        ~FileTagManager() override;

        bool Save(FileTagType fileTagType, const VQStd::string& destinationFilePath) override;
        TagOutcome AddFileTags(const VQStd::string& filePath, FileTagType fileTagType, const VQStd::vector<VQStd::string>& fileTags) override;
        TagOutcome RemoveFileTags(const VQStd::string& filePath, FileTagType fileTagType, const VQStd::vector<VQStd::string>& fileTags) override;
        TagOutcome AddFilePatternTags(const VQStd::string& pattern, FilePatternType filePatternType, FileTagType fileTagType,
            const VQStd::vector<VQStd::string>& fileTags) override;
        TagOutcome RemoveFilePatternTags(const VQStd::string& pattern, FilePatternType filePatternType, FileTagType fileTagType,
            const VQStd::vector<VQStd::string>& fileTags) override;

        FileTagAsset* GetFileTagAsset(FileTagType fileTagType);

    protected:
        TagOutcome AddTagsInternal(VQStd::string filePath, FileTagType fileTagType, VQStd::vector<VQStd::string> fileTags, FilePatternType filePatternType);
        TagOutcome RemoveTagsInternal(
            VQStd::string filePath, FileTagType fileTagType, VQStd::vector<VQStd::string> fileTags, FilePatternType filePatternType);

        std::map<FileTagType, VQStd::unique_ptr<FileTagAsset>> m_fileTagsMap;
    };

    class FileTagQueryManager : public QueryFileTagsEventBus::Handler
    {
    public:
        explicit FileTagQueryManager(FileTagType fileTagType);
        ~FileTagQueryManager() override;

        //! The engine root's Assets/Engine/include.filetag or exclude.filetag.
        static VQ::IO::Path GetDefaultFileTagFilePath(FileTagType fileTagType);

        bool Load(const VQStd::string& filePath) override;
        bool LoadEngineDependencies(const VQStd::string& filePath) override;
        bool Match(const VQStd::string& filePath, VQStd::vector<VQStd::string> fileTags) override;
        TagSet GetTags(const VQStd::string& filePath) override;

    protected:
        //! Puts the entry under its key in the table of its pattern type, replacing what either table held for it.
        void Store(const VQStd::string& key, const FileTagData& data);

        FileTagMap m_fileTagsMap;
        FileTagMap m_patternTagsMap;
        FileTagType m_fileTagType;
    };
} // namespace VqFramework::FileTag
