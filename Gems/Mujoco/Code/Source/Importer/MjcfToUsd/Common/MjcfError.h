#pragma once
// How the MJCF reader and the conversion report a model they cannot import:
// they throw MJCFError, and nothing else. Its text is one line that says where
// and what, as far as that is known:
//
//     <file>:<line>: <tag> '<name>': <reason>
//
// ":<line>" is left out when the line is unknown, " '<name>'" for an element
// without a name attribute, "<tag> '<name>': " when no element is concerned and
// "<file>:<line>: " when no file is (a failure of the conversion, which works on
// records, not on documents).
//
// A reader throws with the element in hand and the line tinyxml2 read it from;
// it does not know the file. Whoever walks a document (MJCFImporter::parse for
// the model file, the include readers for included files) runs the walk under
// readInFile, which gives an error that leaves the walk without a file the
// path of that document. createAssetFromMJCF makes the text the import's error
// text; the batch tool prints it as the failure's first line, after the
// model's path unless the text begins with it.
//
// Standard-library exceptions say nothing a user can act on ("stof",
// "vector::_M_range_check: ..."): readers convert numbers with toFloat
// (MjcfAttributes.h), which fails with an MJCFError instead, and check what
// the conversion will index (a height field's samples). One that still
// arrives at createAssetFromMJCF is reported as the failure of the step it
// ended ("Load mjcf failed", "Failed to add entities", ...), never with its
// own text.

#include <stdexcept>
#include <string>

namespace tinyxml2
{
    class XMLElement;
}

namespace mujoco
{
    class MJCFError : public std::runtime_error
    {
    public:
        //! A problem of the element, at the element's line; the file comes later.
        MJCFError(const tinyxml2::XMLElement* element, const std::string& reason);
        //! A problem of a whole file (line 0: unknown), or of no file (file empty).
        MJCFError(const std::string& file, int line, const std::string& reason);

        //! The formatted line above.
        const char* what() const noexcept override { return m_text.c_str(); }
        //! The path of the document, as the model or its include names it; empty until known.
        const std::string& file() const { return m_file; }
        //! 1-based; 0 when unknown.
        int line() const { return m_line; }
        //! "<tag> '<name>'", "<tag>", or empty when no element is concerned.
        const std::string& element() const { return m_element; }
        const std::string& reason() const { return m_reason; }

        //! Names the file when none is named yet; a file named earlier (by an
        //! inner include) stays.
        void setFileIfUnknown(const std::string& file);

    private:
        void format();

        std::string m_file;
        int m_line = 0;
        std::string m_element;
        std::string m_reason;
        std::string m_text;
    };

    //! Runs walk(); an MJCFError leaving it without a file names file.
    template<typename Walk>
    void readInFile(const std::string& file, Walk&& walk)
    {
        try
        {
            walk();
        }
        catch (MJCFError& error)
        {
            error.setFileIfUnknown(file);
            throw;
        }
    }
} // namespace mujoco
