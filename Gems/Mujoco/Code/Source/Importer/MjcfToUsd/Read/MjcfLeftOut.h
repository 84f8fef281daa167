#pragma once
// Content of an MJCF model that the reader does not read: attached subtrees,
// composites, model assets, and builtin textures with random marks when no
// MuJoCo compile gives their pixels (ImportConfig::compiled_texture). The reader
// leaves them out, and the stage comes out without them; so that a user learns
// the stage is incomplete, every element left out goes through
// LeftOutContent::report, which writes one trace warning (window "MjcfParser")
//
//     <file>:<line>: <tag> "<name>" left out: <what it held>
//
// and counts it. Kinds of element that are never converted, wherever they
// stand (lights, the flexes of deformable, and skins), are many in some
// models: they go through LeftOutContent::countKind instead, and reportKinds
// writes one warning per kind and file with the line of the first and the count
//
//     <file>:<line>: 3 lights left out (the first on this line)
//
// The import reports the count per file when it is not zero
// (leftOutSummary). Only the outermost element of a left-out subtree is
// reported; what lies below it is what it held.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace tinyxml2
{
    class XMLDocument;
    class XMLElement;
}

namespace mujoco
{
    struct MJCFFlexComp;

    class LeftOutContent
    {
    public:
        //! The file that the document's elements are reported with; call it
        //! each time a file is loaded into the document. Elements of a document
        //! that was never named are reported with their line only.
        void setSource(tinyxml2::XMLDocument& document, const std::string& file);
        //! One warning for the element, naming its tag, its name attribute when
        //! it has one, its file and line, and held; the element is counted.
        void report(const tinyxml2::XMLElement& element, const std::string& held);
        //! Counts the element under its tag and file, with no warning of its own.
        void countKind(const tinyxml2::XMLElement& element);
        //! One warning for each tag and file that countKind counted, in the
        //! order they were first met; the counts start again afterwards.
        void reportKinds();
        std::size_t count() const { return m_count; }

    private:
        struct Kind
        {
            const std::string* source;
            std::string tag;
            int firstLine;
            std::size_t count;
        };

        // Stable addresses: the documents keep pointers to these names.
        std::deque<std::string> m_sources;
        std::vector<Kind> m_kinds;
        std::size_t m_count = 0;
    };

    //! The elements below element by tag, in the order their tags first
    //! appear: "2 bodies, 3 geoms, 1 joint"; "no elements" for none.
    std::string describeSubtree(const tinyxml2::XMLElement& element);

    //! Reports a child of a body, of worldbody or of an included body file
    //! that the reader does not read (attach and composite; lights are
    //! counted); nothing for a child the reader reads.
    void reportUnreadBodyChild(const tinyxml2::XMLElement& child, LeftOutContent& leftOut);
    //! Reports the model children of an asset element and counts its skins,
    //! which the reader does not read wherever they stand.
    void reportUnreadAssets(const tinyxml2::XMLElement& asset, LeftOutContent& leftOut);
    //! Reports a flexcomp element read into flex when the stage cannot hold
    //! it (flexCompHasSurface); true when it was reported.
    bool reportFlexCompWithoutSurface(const tinyxml2::XMLElement& element, const MJCFFlexComp& flex, LeftOutContent& leftOut);
    //! Counts a flex or skin child of a deformable section, which the reader
    //! does not read; nothing for another child.
    void reportUnreadDeformableChild(const tinyxml2::XMLElement& child, LeftOutContent& leftOut);
    //! What a texture that is generated rather than read from a file holds
    //! ("builtin \"checker\""); empty for a texture with a file.
    std::string builtinTexture(const tinyxml2::XMLElement& texture);

    //! The closing line of one model file: "<file>: 4 elements left out (see
    //! warnings)"; empty when nothing was left out.
    std::string leftOutSummary(const std::string& file, std::size_t count);
} // namespace mujoco
