/*
 * Resolves MJCF include elements to the root elements of the files they name. Open loads a file
 * the first time its include is met and records the root under that include's address;
 * ForEachChild in the header calls Open and walks the root in the include's place. The loaded
 * documents are owned here, so the returned roots live as long as this object.
 */
#include <Importer/MjcfToUsd/MjcfIncludes.h>

#include <Importer/MjcfToUsd/MjcfLeftOut.h>
#include <Importer/MjcfToUsd/MjcfParser.h>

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

    const tinyxml2::XMLElement& IncludedFiles::Open(const tinyxml2::XMLElement& include, std::string& path)
    {
        // This lookup must come before the duplicate check: the same include met again would
        // otherwise find its own path in m_opened and throw.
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
        if (m_depth >= MaxIncludeDepth)
        {
            throw MJCFError(&include, "file '" + std::string(file) + "' is included more than " + std::to_string(MaxIncludeDepth) +
                                          " levels deep");
        }
        // Normalising lets "parts/../arm.xml" and "arm.xml" count as one file; symbolic links are
        // not resolved.
        if (!m_opened.insert(std::filesystem::path(path).lexically_normal().string()).second)
        {
            throw MJCFError(&include, "file '" + std::string(file) + "' is already included");
        }
        auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
        const tinyxml2::XMLElement* root = LoadInclude(*document, &include, m_baseDir);
        if (root == nullptr)
        {
            const std::string reason = document->Error() ? document->ErrorStr() : "it has no element";
            throw MJCFError(&include, "file '" + std::string(file) + "' does not load: " + reason);
        }
        m_leftOut.setSource(*document, file);
        // Moving the unique_ptr leaves the document in place, so root stays valid as the vector
        // grows.
        m_documents.push_back(std::move(document));
        m_byInclude.emplace(&include, Opened{ root, path });
        return *root;
    }
} // namespace mujoco
