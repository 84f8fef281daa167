#pragma once
// The included files of one model. MJCF's include stands for the children of
// the included file's root, in its place; that holds in every section, in
// bodies and in included files themselves. Each file is loaded once and kept
// until the reading ends, so that records and reports may point into it. As
// MuJoCo does, a file included a second time is refused, which also bounds
// how often includes can multiply; so are includes nested more than
// MaxIncludeDepth deep, and includes that do not load.

#include <Importer/MjcfToUsd/MjcfError.h>

#include <tinyxml2.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mujoco
{
    class LeftOutContent;

    class IncludedFiles
    {
    public:
        static constexpr std::size_t MaxIncludeDepth = 64;

        IncludedFiles(const std::string& baseDir, LeftOutContent& leftOut);
        ~IncludedFiles();
        IncludedFiles(const IncludedFiles&) = delete;
        IncludedFiles& operator=(const IncludedFiles&) = delete;

        //! Calls visit(child, file) for every child element of parent in
        //! document order, with the children of each included root in place of
        //! its include element (to any depth). file is the path of the included
        //! file a child comes from, empty for parent's own document; visits of
        //! included children run under readInFile with that path.
        template<typename Visit>
        void ForEachChild(const tinyxml2::XMLElement& parent, Visit&& visit, const std::string& file = std::string());

        //! The root of the include's file; throws MJCFError for the include
        //! when it names no file, a file that does not load, a file another
        //! include has included before, or lies deeper than MaxIncludeDepth.
        //! The same include met again (in the copies of a replicate) gives the
        //! root it gave the first time.
        const tinyxml2::XMLElement& Open(const tinyxml2::XMLElement& include, std::string& path);

    private:
        static bool IsInclude(const tinyxml2::XMLElement& element);

        const std::string m_baseDir;
        LeftOutContent& m_leftOut;
        std::vector<std::unique_ptr<tinyxml2::XMLDocument>> m_documents;
        std::set<std::string> m_opened;
        struct Opened
        {
            const tinyxml2::XMLElement* root;
            std::string path;
        };
        std::map<const tinyxml2::XMLElement*, Opened> m_byInclude;
        std::size_t m_depth = 0;
    };

    template<typename Visit>
    void IncludedFiles::ForEachChild(const tinyxml2::XMLElement& parent, Visit&& visit, const std::string& file)
    {
        for (const tinyxml2::XMLElement* child = parent.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        {
            if (!IsInclude(*child))
            {
                visit(*child, file);
                continue;
            }
            std::string path;
            const tinyxml2::XMLElement& root = Open(*child, path);
            ++m_depth;
            readInFile(path, [&]() { ForEachChild(root, visit, path); });
            --m_depth;
        }
    }
} // namespace mujoco
