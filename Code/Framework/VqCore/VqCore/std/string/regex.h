#pragma once
// Regular expressions of the POSIX extended grammar, matched by simulating the
// expression's automaton over the text, so that the time of a match grows with
// the text and the expression, never exponentially: expressions come from files
// users write. A match that would take more than the step limit fails with an
// assertion instead of stalling. An expression that does not parse keeps its
// error text and has no program; it matches nothing.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <bitset>
#include <cstddef>

namespace VQStd
{
    namespace regex_constants
    {
        enum syntax_option_type : unsigned
        {
            icase = 1u << 0,
            extended = 1u << 6,
        };
    } // namespace regex_constants

    template<class CharT>
    class basic_regex;

    template<>
    class basic_regex<char>
    {
    public:
        using flag_type = regex_constants::syntax_option_type;

        //! Every match stops after this many automaton steps and fails.
        static constexpr std::size_t MaxSteps = 10'000'000;
        //! Repetition counts above this do not parse (the POSIX duplication maximum).
        static constexpr int MaxRepeat = 255;

        basic_regex() = default;
        basic_regex(const char* pattern, std::size_t length, flag_type flags = regex_constants::extended);

        bool HasProgram() const { return m_start >= 0; }
        //! Why the expression has no program; empty when it has one.
        const VQStd::string& GetError() const { return m_error; }

        //! Whether the program consumes the whole text.
        bool FullMatch(const char* first, const char* last) const;

        struct State
        {
            enum Kind : VQ::u8
            {
                Char,
                Any,
                Set,
                Split,
                Jump,
                AtBegin,
                AtEnd,
                Accept,
            };
            Kind m_kind = Jump;
            unsigned char m_char = 0;
            int m_set = -1;
            int m_out = -1;
            int m_out1 = -1;
        };

    private:
        VQStd::vector<State> m_states;
        VQStd::vector<std::bitset<256>> m_sets;
        VQStd::string m_error;
        int m_start = -1;
        bool m_icase = false;

        friend class RegexCompiler;
    };

    using regex = basic_regex<char>;

    //! A full match of [first, last); false, without a report, for an expression without a program.
    inline bool regex_match(const char* first, const char* last, const regex& expression)
    {
        return expression.FullMatch(first, last);
    }
} // namespace VQStd
