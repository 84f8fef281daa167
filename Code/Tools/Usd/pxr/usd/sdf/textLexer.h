#pragma once
// Sdf_TextLexer: the token level of the .usda reader. Works over one buffer,
// counts lines, skips white space and comments (#, //, /* */), and records the
// first error as "file:line: expected <what>". After an error every read
// fails, so callers may stop at their first failed call.

#include <pxr/usd/sdf/path.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace pxr
{
    class Sdf_TextLexer
    {
    public:
        Sdf_TextLexer(std::string_view text, std::string fileName);

        // Skips blanks, newlines and comments.
        void SkipSpace();
        // Skips blanks and comments but stops at a newline (statement ends).
        void SkipSpaceInLine();
        bool AtEnd();
        char Peek();
        bool Accept(char c);
        bool Expect(char c);
        // Accepts the keyword when it stands as a whole word.
        bool AcceptWord(std::string_view word);
        // Looks at the next word without consuming it.
        std::string_view PeekWord();

        bool ReadIdentifier(std::string& out);
        // Identifiers joined by ':' (property names).
        bool ReadNamespacedName(std::string& out);
        bool ReadString(std::string& out);
        bool ReadAssetPath(std::string& out);
        bool ReadPath(SdfPath& out);
        bool ReadDouble(double& out);
        bool ReadFloat(float& out);
        template <class I>
        bool ReadInteger(I& out);
        bool ReadBool(bool& out);
        bool PeekString();

        // Records "expected <what>" at the current line, unless an error is set.
        bool Fail(const std::string& what);
        // Records a message that is not of the "expected" form.
        bool FailWith(const std::string& message);
        bool HasError() const { return !_error.empty(); }
        const std::string& GetError() const { return _error; }
        int GetLine() const { return _line; }

    private:
        bool ReadNumberText(std::string_view& out);
        std::string Found();

        std::string_view _text;
        std::size_t _pos = 0;
        int _line = 1;
        std::string _file;
        std::string _error;
    };
} // namespace pxr
