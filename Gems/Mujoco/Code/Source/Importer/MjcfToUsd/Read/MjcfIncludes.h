#pragma once
// The included files of one model. MJCF's include stands for the children of
// the included file's root, in its place; that holds in every section, in
// bodies and in included files themselves. Each file is loaded once and kept
// until the reading ends, so that records and reports may point into it. As
// MuJoCo does, a file included a second time is refused, which also bounds
// how often includes can multiply; so are includes nested more than
// MaxIncludeDepth deep, and includes that do not load. The parts of a file
// too deep for one document (SplitDeepFile, MjcfElementLimit.h) are walked
// the same way, in place of their placeholders, as part of their file.

#include <Importer/MjcfToUsd/Common/MjcfError.h>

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
        //! As deep as MuJoCo validation takes (its MjcfLimits.mjs includeDepth).
        static constexpr std::size_t MaxIncludeDepth = 200;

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

        //! How many includes deep the walk stands now (0 in the model file).
        std::size_t Depth() const { return m_depth; }
        //! Runs walk() as if it stood that many includes deep: the reading of
        //! an element that waited until its include's walk ended (a body read
        //! after its siblings) keeps counting the includes it stands in.
        template<typename Walk>
        void AtDepth(std::size_t depth, Walk&& walk);

        //! Registers the parts the file of the document was split into
        //! (SplitDeepFile): wherever ForEachChild meets a placeholder of the
        //! document or of one of its parts, it walks the part's content in its
        //! place. path names the file in errors, source in left-out reports.
        //! No parts forgets what the document had.
        void AddParts(const tinyxml2::XMLDocument& document, std::vector<std::string> parts, const std::string& path, const std::string& source);

        //! The root of the include's file; throws MJCFError for the include
        //! when it names no file, a file that does not load, a file another
        //! include has included before, or lies deeper than MaxIncludeDepth.
        //! The same include met again (in the copies of a replicate) gives the
        //! root it gave the first time.
        const tinyxml2::XMLElement& Open(const tinyxml2::XMLElement& include, std::string& path);

    private:
        static bool IsInclude(const tinyxml2::XMLElement& element);
        static bool IsPart(const tinyxml2::XMLElement& element);
        //! The root of the part the placeholder stands for, parsed the first
        //! time it is met; null when the placeholder's document was not split
        //! or names no part of it.
        const tinyxml2::XMLElement* OpenPart(const tinyxml2::XMLElement& placeholder);

        struct SplitFile
        {
            std::vector<std::string> parts;
            std::string path;
            std::string source;
        };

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
        //! The split file each document (the file's own and its parts') belongs to.
        std::map<const tinyxml2::XMLDocument*, std::shared_ptr<const SplitFile>> m_splitFiles;
        std::map<const tinyxml2::XMLElement*, const tinyxml2::XMLElement*> m_partRoots;
    };

    template<typename Walk>
    void IncludedFiles::AtDepth(std::size_t depth, Walk&& walk)
    {
        const std::size_t outer = m_depth;
        m_depth = depth;
        try
        {
            walk();
        }
        catch (...)
        {
            m_depth = outer;
            throw;
        }
        m_depth = outer;
    }

    template<typename Visit>
    void IncludedFiles::ForEachChild(const tinyxml2::XMLElement& parent, Visit&& visit, const std::string& file)
    {
        for (const tinyxml2::XMLElement* child = parent.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        {
            if (IsPart(*child))
            {
                if (const tinyxml2::XMLElement* part = OpenPart(*child))
                {
                    // The same file goes on in the part, as deep as it stood.
                    ForEachChild(*part, visit, file);
                    continue;
                }
            }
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
