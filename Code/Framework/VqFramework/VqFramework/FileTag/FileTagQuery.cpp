#include <VqFramework/FileTag/FileTag.h>

#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqFramework/FileFunc/WildcardMatch.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/Internal/ObjectStreamXml.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <rapidxml/rapidxml.hpp>

#include <regex>
#include <sys/stat.h>

namespace VqFramework::FileTag
{
    namespace
    {
        constexpr const char* s_window = "VqFramework::FileTagManager";
        //! The expression compiler recurses once per element of an expression: one from a tag file longer than any
        //! path it could be meant for counts as one that does not compile, rather than overflowing the stack.
        constexpr std::size_t MaxExpressionLength = VQ::IO::MaxPathLength;

        const rapidxml::xml_attribute<>* FindAttributeIgnoringCase(const rapidxml::xml_node<>& node, const char* name)
        {
            for (const rapidxml::xml_attribute<>* attribute = node.first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
            {
                if (VQ::StringFunc::Ascii::EqualFolded(std::string_view(attribute->name(), attribute->name_size()), name))
                {
                    return attribute;
                }
            }
            return nullptr;
        }

        //! Tag and dependency files are named by settings and the catalog. A path naming something on disk
        //! that is not a regular file (opening a pipe waits for a writer that may never come) is not read; one
        //! the disk does not know may still be served by the file IO, from an archive, and is opened as before.
        bool MayOpenForReading(const char* path)
        {
            VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
            char resolved[VQ::IO::MaxPathLength];
            if (fileIO == nullptr || !fileIO->ResolvePath(path, resolved, sizeof(resolved)))
            {
                return true;
            }
            struct stat info;
            return ::stat(resolved, &info) != 0 || S_ISREG(info.st_mode);
        }
    } // namespace

    FileTagQueryManager::FileTagQueryManager(FileTagType fileTagType)
        : m_fileTagType(fileTagType)
    {
        QueryFileTagsEventBus::Handler::BusConnect(static_cast<int>(fileTagType));
    }

    FileTagQueryManager::~FileTagQueryManager()
    {
        QueryFileTagsEventBus::Handler::BusDisconnect();
        m_fileTagsMap.clear();
        m_patternTagsMap.clear();
    }

    VQ::IO::Path FileTagQueryManager::GetDefaultFileTagFilePath(FileTagType fileTagType)
    {
        VQ::IO::Path path(VQStd::string(), '/');
        if (VQ::SettingsRegistryInterface* settings = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            VQStd::string engineRoot;
            if (settings->Get(engineRoot, "/ZENO/Runtime/FilePaths/EngineRootFolder"))
            {
                path = VQ::IO::Path(engineRoot, '/');
            }
        }
        path /= "Assets/Engine";
        path /= fileTagType == FileTagType::Exclude ? ExcludeFileName : IncludeFileName;
        path.ReplaceExtension(FileTagAsset::Extension());
        return path;
    }

    bool FileTagQueryManager::Load(const VQStd::string& filePath)
    {
        const VQStd::string path = filePath.empty() ? GetDefaultFileTagFilePath(m_fileTagType).Native() : filePath;
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        VQ_Assert(fileIO != nullptr, "VQ::IO::FileIOBase must be ready for use.\n");
        if (fileIO == nullptr || !fileIO->Exists(path.c_str()))
        {
            VQ_Error(s_window, false, "File (%s) does not exist on disk. Unable to load the file.\n", path.c_str());
            return false;
        }
        FileTagAsset asset;
        if (!MayOpenForReading(path.c_str()))
        {
            VQ_Error(s_window, false, "Unable to deserialize file (%s) from disk.\n", path.c_str());
            return false;
        }
        VQ::IO::FileIOStream stream(path.c_str(), VQ::IO::OpenMode::Read);
        if (!stream.IsOpen() ||
            !VQ::Utils::LoadObjectFromStreamInPlace(stream, AssetSystem::GetMessageSerializeContext(), VQ::VqTypeInfo<FileTagAsset>::Uuid(), &asset))
        {
            VQ_Error(s_window, false, "Unable to deserialize file (%s) from disk.\n", path.c_str());
            return false;
        }
        for (auto& [key, data] : asset.m_fileTagMap)
        {
            LowerCaseTagSet(data.m_fileTags);
            Store(key, data);
        }
        return true;
    }

    bool FileTagQueryManager::LoadEngineDependencies(const VQStd::string& filePath)
    {
        if (!MayOpenForReading(filePath.c_str()))
        {
            return true;
        }
        VQ::IO::FileIOStream stream(filePath.c_str(), VQ::IO::OpenMode::Read);
        if (!stream.IsOpen() || stream.GetLength() == 0)
        {
            return true;
        }
        VQStd::vector<char> buffer(static_cast<size_t>(stream.GetLength()) + 1, '\0');
        stream.Read(stream.GetLength(), buffer.data());

        rapidxml::xml_document<> document;
        char* text = buffer.data();
        if (static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        {
            text += 3;
        }
        // The parser recurses once per element; a dependency list is two levels deep, and
        // text nested past any sane depth counts as unparsable rather than overflowing the stack.
        // A file that is there but not read as a dependency list adds nothing, and says so: the caller reports it.
        constexpr unsigned int MaxDepth = 64;
        if (!VQ::ObjectStreamInternal::Internal::XmlNestingWithin(text, MaxDepth))
        {
            return false;
        }
        try
        {
            document.parse<rapidxml::parse_no_data_nodes>(text);
        }
        catch (const rapidxml::parse_error&)
        {
            return false;
        }
        const rapidxml::xml_node<>* root = document.first_node();
        if (root == nullptr || std::string_view(root->name(), root->name_size()) != "EngineDependencies")
        {
            return false;
        }
        for (const rapidxml::xml_node<>* child = root->first_node(); child != nullptr; child = child->next_sibling())
        {
            const rapidxml::xml_attribute<>* optional = FindAttributeIgnoringCase(*child, "optional");
            if (optional == nullptr || std::string_view(optional->value(), optional->value_size()) != "true" ||
                std::string_view(child->name(), child->name_size()) != "Dependency")
            {
                continue;
            }
            const rapidxml::xml_attribute<>* pathAttribute = FindAttributeIgnoringCase(*child, "path");
            if (pathAttribute == nullptr)
            {
                continue;
            }
            const VQStd::string path(pathAttribute->value(), pathAttribute->value_size());
            const bool isPattern = path.find('*') != VQStd::string::npos;
            Store(path, FileTagData(TagSet{ FileTags[0], FileTags[2] }, isPattern ? FilePatternType::Wildcard : FilePatternType::Exact));
        }
        return true;
    }

    void FileTagQueryManager::Store(const VQStd::string& key, const FileTagData& data)
    {
        // One entry per key: a key that comes back with another pattern type leaves the table it was in, or its
        // old tags would still be given there.
        const bool exact = data.m_filePatternType == FilePatternType::Exact;
        (exact ? m_patternTagsMap : m_fileTagsMap).erase(key);
        (exact ? m_fileTagsMap : m_patternTagsMap)[key] = data;
    }

    TagSet FileTagQueryManager::GetTags(const VQStd::string& filePath)
    {
        TagSet tags;
        const VQStd::string resolved = ResolveTagFilePath(filePath);
        // Loads merge by key text, so a tag file and a dependency file that name one file in their own words (an
        // alias, an absolute path, backslashes) leave two entries for it: the file carries the tags of both.
        for (const auto& [key, data] : m_fileTagsMap)
        {
            if (ResolveTagFilePath(key) == resolved)
            {
                tags.insert(data.m_fileTags.begin(), data.m_fileTags.end());
            }
        }
        for (const auto& [key, data] : m_patternTagsMap)
        {
            bool matches = false;
            if (data.m_filePatternType == FilePatternType::Wildcard)
            {
                const VQStd::string pattern = ResolveTagFilePath(key);
                matches = FileFunc::WildcardMatch({ pattern.data(), pattern.size() }, { resolved.data(), resolved.size() });
            }
            else if (key.size() <= MaxExpressionLength)
            {
                try
                {
                    // The expression comes from a tag file: matched by backtracking, a repeat of alternatives that
                    // match the same text takes time exponential in the path's length; the polynomial matcher does not.
                    const std::regex expression(std::string(key.c_str(), key.size()), std::regex::extended | std::regex_constants::__polynomial);
                    matches = std::regex_match(std::string(resolved.c_str(), resolved.size()), expression);
                }
                catch (const std::regex_error&)
                {
                    matches = false; // an expression that does not compile matches nothing
                }
            }
            if (matches)
            {
                tags.insert(data.m_fileTags.begin(), data.m_fileTags.end());
            }
        }
        return tags;
    }

    bool FileTagQueryManager::Match(const VQStd::string& filePath, VQStd::vector<VQStd::string> fileTags)
    {
        const TagSet tags = GetTags(filePath);
        LowerCaseTags(fileTags);
        for (const VQStd::string& tag : fileTags)
        {
            if (tags.count(tag) == 0)
            {
                return false;
            }
        }
        return true;
    }
} // namespace VqFramework::FileTag
