/*
 * Turns include elements and the placeholders of split files into the roots of parsed documents,
 * which ForEachChild then walks in their place. Results are cached by element address, and the
 * documents are owned here until the object is destroyed, so the roots handed out stay valid. A
 * placeholder resolves only after AddParts has registered its document; Open does this for each
 * file it loads.
 */
#include <Importer/MjcfToUsd/Read/MjcfIncludes.h>

#include <Importer/MjcfToUsd/Read/MjcfElementLimit.h>
#include <Importer/MjcfToUsd/Read/MjcfLeftOut.h>
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <filesystem>
#include <string_view>

namespace mujoco
{
    IncludedFiles::IncludedFiles(const std::string& baseDir, LeftOutContent& leftOut)
        : m_baseDir(baseDir)
        , m_leftOut(leftOut)
    {
    }

    IncludedFiles::~IncludedFiles() = default;

    bool IncludedFiles::IsInclude(const tinyxml2::XMLElement& element)
    {
        return std::string_view(element.Name()) == "include";
    }

    bool IncludedFiles::IsPart(const tinyxml2::XMLElement& element)
    {
        return std::string_view(element.Name()) == FilePartTag;
    }

    void IncludedFiles::AddParts(const tinyxml2::XMLDocument& document, std::vector<std::string> parts, const std::string& path,
                                 const std::string& source)
    {
        if (parts.empty())
        {
            // The map is keyed by address, so an entry left from an earlier load must not serve a
            // document that now has no parts.
            m_splitFiles.erase(&document);
            return;
        }
        m_splitFiles.insert_or_assign(&document, std::make_shared<const SplitFile>(SplitFile{ std::move(parts), path, source }));
    }

    const tinyxml2::XMLElement* IncludedFiles::OpenPart(const tinyxml2::XMLElement& placeholder)
    {
        if (const auto found = m_partRoots.find(&placeholder); found != m_partRoots.end())
        {
            return found->second;
        }
        const auto split = m_splitFiles.find(placeholder.GetDocument());
        unsigned index = 0;
        // Parts are numbered from 0: with 3 parts, index 3 gives null, as a missing index does,
        // and ForEachChild then visits the element as an ordinary child.
        if (split == m_splitFiles.end() || placeholder.QueryUnsignedAttribute(FilePartIndex, &index) != tinyxml2::XML_SUCCESS ||
            index >= split->second->parts.size())
        {
            return nullptr;
        }
        const std::string& text = split->second->parts[index];
        auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
        document->Parse(text.data(), text.size());
        // This root only wraps the element the part stands for, which is why the walk goes over
        // its children.
        const tinyxml2::XMLElement* root = document->Error() ? nullptr : document->FirstChildElement();
        if (root == nullptr)
        {
            throw MJCFError(split->second->path, document->ErrorLineNum(),
                            std::string("Load mjcf failed: ") + (document->Error() ? document->ErrorStr() : "a part of the file has no element"));
        }
        m_leftOut.setSource(*document, split->second->source);
        // The part shares its file's whole list, so a placeholder with index 1 inside part 0 finds
        // parts[1].
        m_splitFiles.emplace(document.get(), split->second);
        m_documents.push_back(std::move(document));
        m_partRoots.emplace(&placeholder, root);
        return root;
    }

    const tinyxml2::XMLElement& IncludedFiles::Open(const tinyxml2::XMLElement& include, std::string& path)
    {
        // This must come before the duplicate check below, which would refuse the same include met
        // again.
        if (const auto found = m_byInclude.find(&include); found != m_byInclude.end())
        {
            path = found->second.path;
            return *found->second.root;
        }
        path = IncludePath(&include, m_baseDir);
        if (path.empty())
        {
            throw MJCFError(&include, "names no file");
        }
        const char* file = include.Attribute("file");
        // ForEachChild raises m_depth only after Open returns, so an include in the model file is
        // checked at 0; at 199 one more level opens, at 200 it throws.
        if (m_depth >= MaxIncludeDepth)
        {
            throw MJCFError(&include, "file '" + std::string(file) + "' is included more than " + std::to_string(MaxIncludeDepth) +
                                          " levels deep");
        }
        // Normalizing makes a/../b.xml and b.xml one entry. The path is recorded before loading,
        // so an included file that includes itself is refused at its second opening.
        if (!m_opened.insert(std::filesystem::path(path).lexically_normal().string()).second)
        {
            throw MJCFError(&include, "file '" + std::string(file) + "' is already included");
        }
        auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
        std::vector<std::string> parts;
        const tinyxml2::XMLElement* root = LoadInclude(*document, &include, m_baseDir, &parts);
        if (root == nullptr)
        {
            const std::string reason = document->Error() ? document->ErrorStr() : "it has no element";
            throw MJCFError(&include, "file '" + std::string(file) + "' does not load: " + reason);
        }
        m_leftOut.setSource(*document, file);
        AddParts(*document, std::move(parts), path, file);
        m_documents.push_back(std::move(document));
        m_byInclude.emplace(&include, Opened{ root, path });
        return *root;
    }
} // namespace mujoco
