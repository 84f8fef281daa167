/*
 * Compiles a regular expression into a nondeterministic state machine and runs it over a text
 * without backtracking. A recursive descent parser turns the pattern into a tree of nodes, storing
 * bracket sets in the expression on the way; Emit then walks the tree, appends states and joins
 * fragments by filling in their open exits. Parsing and emission share m_error, which keeps the
 * first error and makes the remaining work stop early. FullMatch follows all live states side by
 * side, one character at a time, and succeeds when Accept is among them after the last character.
 */
#include <VqCore/std/string/regex.h>
#include <VqCore/std/string/regex_traits.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace VQStd
{
    namespace
    {
        // The parsed expression, before it is turned into states: repetition counts need the
        // repeated part more than once.
        struct Node
        {
            // Literal uses m_char, CharSet uses m_set as an index into the expression's sets, and
            // Repeat uses m_min and m_max with exactly one child. Concat and Alternation hold
            // their children in pattern order. An empty alternative is parsed as a Concat without
            // children, not as Empty.
            enum Kind
            {
                Literal,
                AnyChar,
                CharSet,
                Begin,
                End,
                Empty,
                Concat,
                Alternation,
                Repeat,
            };
            Kind m_kind = Empty;
            unsigned char m_char = 0;
            int m_set = -1;
            int m_min = 0;
            int m_max = -1; //!< -1: unbounded
            int m_height = 1; //!< levels of nodes from this one down to its deepest leaf
            VQStd::vector<std::unique_ptr<Node>> m_children;
        };

        // Counted repetitions copy their part, so nested counts multiply: ((a{9}){9}){9} already
        // asks for 729 Char states.
        constexpr std::size_t MaxStates = 100'000;
        //! Groups open at once: the parser recurses once per group.
        constexpr int MaxNesting = 1000;
        //! Levels of the parsed tree, counting every construct (groups, alternations, each repetition of a
        //! repetition): its emission and its destruction recurse once per level, and `a***...` stacks
        //! repetitions without a single group.
        constexpr int MaxHeight = 2 * MaxNesting;
        constexpr const char* NestingError = "groups and repetitions nest too deeply";
    } // namespace

    //! Parses the pattern and builds the automaton into the expression; reports the first error.
    class RegexCompiler
    {
    public:
        // The end comes from the length, not from a terminator, so a pattern may contain null
        // characters. The pattern is read only while compiling.
        RegexCompiler(basic_regex<char>& target, const char* pattern, std::size_t length)
            : m_target(target)
            , m_end(pattern + length)
            , m_at(pattern)
        {
        }

        void Compile()
        {
            std::unique_ptr<Node> root = ParseAlternation(0);
            // Without an error, the parser stops short of the end only at a ')' that no group has
            // opened, as in "a)b".
            if (m_error.empty() && m_at != m_end)
            {
                m_error = *m_at == ')' ? "unmatched ')'" : "unexpected character";
            }
            if (!m_error.empty())
            {
                Fail();
                return;
            }
            const Fragment whole = Emit(*root);
            if (!m_error.empty())
            {
                Fail();
                return;
            }
            // Accept is added after the whole tree, and the exits still open at the end of the
            // expression are pointed at it.
            const int accept = Add(basic_regex<char>::State::Accept);
            Patch(whole.m_dangling, accept);
            m_target.m_start = whole.m_start;
        }

    private:
        using State = basic_regex<char>::State;

        struct Fragment
        {
            int m_start = -1;
            //! State index times two, plus 1 for the second exit of a split.
            VQStd::vector<int> m_dangling;
        };

        void Fail()
        {
            // Bracket sets are stored in the expression during parsing, so a pattern that fails
            // later has already left some behind; they are dropped together with the states.
            m_target.m_states.clear();
            m_target.m_sets.clear();
            m_target.m_start = -1;
            m_target.m_error = m_error.c_str();
        }

        bool AtEnd() const { return m_at == m_end; }

        //! Gives a node made of parsed children its height, refusing the pattern past the limit.
        void Grow(Node& node)
        {
            for (const auto& child : node.m_children)
            {
                // Heights of the children must be final when this runs, since they are read once
                // and not updated later. For "a**" the literal has height 1, the inner repetition
                // 2, the outer one 3 and the enclosing Concat 4.
                node.m_height = std::max(node.m_height, child->m_height + 1);
            }
            if (node.m_height > MaxHeight && m_error.empty())
            {
                m_error = NestingError;
            }
        }

        std::unique_ptr<Node> ParseAlternation(int depth)
        {
            // The depth is the number of groups open around this point, so 1000 nested groups pass
            // and the next is refused. An Empty node is returned instead of null, so callers can
            // go on using the result until they notice the error.
            if (depth > MaxNesting)
            {
                m_error = NestingError;
                return std::make_unique<Node>();
            }
            auto first = ParseConcatenation(depth);
            // A single alternative is handed back without a wrapper, which saves a level of height
            // and a split state.
            if (AtEnd() || *m_at != '|')
            {
                return first;
            }
            auto alternation = std::make_unique<Node>();
            alternation->m_kind = Node::Alternation;
            alternation->m_children.push_back(std::move(first));
            while (m_error.empty() && !AtEnd() && *m_at == '|')
            {
                ++m_at;
                // An alternative may be empty: for "a|" the call finds nothing to read and returns
                // a Concat without children, which matches the empty text.
                alternation->m_children.push_back(ParseConcatenation(depth));
            }
            Grow(*alternation);
            return alternation;
        }

        std::unique_ptr<Node> ParseConcatenation(int depth)
        {
            auto concat = std::make_unique<Node>();
            concat->m_kind = Node::Concat;
            // Leaves '|' and ')' unread for the callers: ParseAlternation takes the first,
            // ParseAtom the second. The end test also guarantees ParseAtom a character to read.
            while (m_error.empty() && !AtEnd() && *m_at != '|' && *m_at != ')')
            {
                concat->m_children.push_back(ParseRepetition(depth));
            }
            Grow(*concat);
            return concat;
        }

        std::unique_ptr<Node> ParseRepetition(int depth)
        {
            auto atom = ParseAtom(depth);
            // Each further repetition sign wraps what has been built so far. So "a+?" is an
            // optional "a+", not a reluctant one, and "a{2}{3}" asks for six.
            while (m_error.empty() && !AtEnd())
            {
                int min = 0;
                int max = -1;
                const char c = *m_at;
                if (c == '*')
                {
                    ++m_at;
                }
                else if (c == '+')
                {
                    ++m_at;
                    min = 1;
                }
                else if (c == '?')
                {
                    ++m_at;
                    max = 1;
                }
                else if (c == '{')
                {
                    // ParseBounds expects to start just behind the brace.
                    ++m_at;
                    if (!ParseBounds(min, max))
                    {
                        break;
                    }
                }
                else
                {
                    break;
                }
                auto repeat = std::make_unique<Node>();
                repeat->m_kind = Node::Repeat;
                repeat->m_min = min;
                repeat->m_max = max;
                repeat->m_children.push_back(std::move(atom));
                Grow(*repeat);
                atom = std::move(repeat);
            }
            return atom;
        }

        bool ParseNumber(int& value)
        {
            if (AtEnd() || !std::isdigit(static_cast<unsigned char>(*m_at)))
            {
                return false;
            }
            value = 0;
            while (!AtEnd() && std::isdigit(static_cast<unsigned char>(*m_at)))
            {
                value = value * 10 + (*m_at - '0');
                ++m_at;
                // Checked after each digit, so a long run of digits is refused as soon as it
                // passes the limit instead of overflowing the int. The result is false both for a
                // missing number and for one too large; the caller sets the message.
                if (value > basic_regex<char>::MaxRepeat)
                {
                    return false;
                }
            }
            return true;
        }

        bool ParseBounds(int& min, int& max)
        {
            // The lower count is required: {3} gives 3 and 3, {3,} gives 3 and -1, {3,5} gives 3
            // and 5, while {,5} and {5,3} are errors.
            if (!ParseNumber(min))
            {
                m_error = "invalid repetition count";
                return false;
            }
            max = min;
            if (!AtEnd() && *m_at == ',')
            {
                ++m_at;
                // Stays -1, meaning unbounded, when the closing brace follows the comma directly.
                // If the pattern ends here, the check below reports it.
                max = -1;
                if (!AtEnd() && *m_at != '}' && !ParseNumber(max))
                {
                    m_error = "invalid repetition count";
                    return false;
                }
            }
            if (AtEnd() || *m_at != '}' || (max >= 0 && max < min))
            {
                m_error = "invalid repetition count";
                return false;
            }
            ++m_at;
            return true;
        }

        std::unique_ptr<Node> ParseAtom(int depth)
        {
            auto node = std::make_unique<Node>();
            // Reads without an end test; ParseConcatenation calls down here only while a character
            // is left.
            const char c = *m_at++;
            switch (c)
            {
            case '(':
                // A group gets no node of its own and records nothing: "(ab)" yields the same
                // Concat as its content. ParseAlternation comes back without an error only at a
                // ')' or at the end.
                node = ParseAlternation(depth + 1);
                if (m_error.empty() && (AtEnd() || *m_at != ')'))
                {
                    m_error = "unmatched '('";
                }
                else if (m_error.empty())
                {
                    ++m_at;
                }
                return node;
            case '.':
                node->m_kind = Node::AnyChar;
                return node;
            case '^':
                node->m_kind = Node::Begin;
                return node;
            case '$':
                node->m_kind = Node::End;
                return node;
            case '[':
                node->m_kind = Node::CharSet;
                node->m_set = ParseBracket();
                return node;
            // Reached when nothing precedes the sign in its alternative, as in "*a" or "a|+". A
            // lone '}' or ']' falls to the default case and is an ordinary character.
            case '*':
            case '+':
            case '?':
            case '{':
                m_error = "repetition without anything to repeat";
                return node;
            case '\\':
                if (AtEnd())
                {
                    m_error = "trailing escape";
                    return node;
                }
                // The escaped character stands for itself whatever it is: "\." is a dot and "\d"
                // is the letter d.
                node->m_kind = Node::Literal;
                node->m_char = static_cast<unsigned char>(*m_at++);
                return node;
            default:
                node->m_kind = Node::Literal;
                node->m_char = static_cast<unsigned char>(c);
                return node;
            }
        }

        //! A named class such as [:alpha:]; false when the name is unknown.
        bool AddClass(std::bitset<256>& set, const char* name, std::size_t length)
        {
            for (const RegexTraits<char>::ClassName* entry = RegexTraits<char>::GetNames(); entry->m_name; ++entry)
            {
                // Comparing the lengths first keeps a shortened name such as "alp" from matching
                // "alpha", because strncmp looks at no more than length characters.
                if (entry->m_length == length && std::strncmp(entry->m_name, name, length) == 0)
                {
                    // The class is resolved to single bits here, so matching needs one bit test
                    // and no further class lookup.
                    for (int c = 0; c < 256; ++c)
                    {
                        if (RegexTraits<char>::isctype(static_cast<char>(c), entry->m_class))
                        {
                            set.set(c);
                        }
                    }
                    return true;
                }
            }
            return false;
        }

        // Starts just behind the '[' and, on success, leaves m_at behind the closing ']'. The
        // result is the index of the new set.
        int ParseBracket()
        {
            std::bitset<256> set;
            bool negated = false;
            if (!AtEnd() && *m_at == '^')
            {
                negated = true;
                ++m_at;
            }
            bool first = true;
            while (m_error.empty())
            {
                if (AtEnd())
                {
                    m_error = "unmatched '['";
                    break;
                }
                // A ']' in first place is an ordinary member, also after '^': "[]a]" holds ']' and
                // 'a'.
                if (*m_at == ']' && !first)
                {
                    ++m_at;
                    break;
                }
                first = false;
                unsigned char low = static_cast<unsigned char>(*m_at);
                // Only '[' followed by ':', '=' or '.' opens a named element; any other '[' is an
                // ordinary member.
                if (*m_at == '[' && m_at + 1 < m_end && (m_at[1] == ':' || m_at[1] == '=' || m_at[1] == '.'))
                {
                    const char kind = m_at[1];
                    const char* nameStart = m_at + 2;
                    const char* close = nameStart;
                    // Stops at the matching mark followed by ']'. For "[:alpha:]" that is the
                    // second colon, so the name is the 5 characters between nameStart and close.
                    while (close + 1 < m_end && !(close[0] == kind && close[1] == ']'))
                    {
                        ++close;
                    }
                    if (close + 1 >= m_end)
                    {
                        m_error = "unmatched '['";
                        break;
                    }
                    m_at = close + 2;
                    if (kind == ':')
                    {
                        if (!AddClass(set, nameStart, static_cast<std::size_t>(close - nameStart)))
                        {
                            m_error = "unknown character class";
                        }
                        // A class cannot begin a range. In "[[:digit:]-z]" the next round
                        // therefore reads '-' as a member of its own, then 'z'.
                        continue;
                    }
                    // Collating elements and equivalence classes of single characters stand for the character.
                    if (close - nameStart != 1)
                    {
                        m_error = "unknown collating element";
                        continue;
                    }
                    low = static_cast<unsigned char>(*nameStart);
                }
                else
                {
                    ++m_at;
                }
                unsigned char high = low;
                // A '-' directly before the closing ']' is no range: "[a-]" holds 'a' and '-'.
                // Otherwise the character behind the '-' is the upper end, included in the range.
                if (m_at + 1 < m_end && *m_at == '-' && m_at[1] != ']')
                {
                    high = static_cast<unsigned char>(m_at[1]);
                    m_at += 2;
                    if (high < low)
                    {
                        m_error = "invalid range";
                        break;
                    }
                }
                // The counter is an int because high may be 255, where an unsigned char would wrap
                // to 0 and never leave the loop.
                for (int c = low; c <= high; ++c)
                {
                    set.set(c);
                }
            }
            // Must come before the negation. For "[^a]" without case, both 'a' and 'A' are set and
            // then both flipped out; widening after the flip would bring 'a' back through 'A'.
            if (m_target.m_icase)
            {
                const std::bitset<256> original = set;
                for (int c = 0; c < 256; ++c)
                {
                    if (original.test(c))
                    {
                        set.set(std::tolower(c));
                        set.set(std::toupper(c));
                    }
                }
            }
            if (negated)
            {
                set.flip();
            }
            m_target.m_sets.push_back(set);
            return static_cast<int>(m_target.m_sets.size() - 1);
        }

        // Hands out an index, not a pointer, because a later push_back may move the states. At the
        // limit it sets the error and returns 0, which is no new state, so callers test m_error
        // before they write through the index.
        int Add(State::Kind kind)
        {
            if (m_target.m_states.size() >= MaxStates)
            {
                if (m_error.empty())
                {
                    m_error = "expression too large";
                }
                return 0;
            }
            State state;
            state.m_kind = kind;
            m_target.m_states.push_back(state);
            return static_cast<int>(m_target.m_states.size() - 1);
        }

        void Patch(const VQStd::vector<int>& dangling, int target)
        {
            if (!m_error.empty())
            {
                return;
            }
            // Exit 7 is the second exit of state 3, and exit 6 its first. After an error this is
            // never reached, since the indexes may not belong to the fragment.
            for (int exit : dangling)
            {
                State& state = m_target.m_states[static_cast<std::size_t>(exit / 2)];
                (exit % 2 ? state.m_out1 : state.m_out) = target;
            }
        }

        Fragment Single(State::Kind kind)
        {
            const int state = Add(kind);
            // The first exit is left open for whatever follows.
            return Fragment{ state, { state * 2 } };
        }

        Fragment Sequence(Fragment first, Fragment second)
        {
            // Every open exit of the first part leads to the start of the second; the joined
            // fragment keeps only the exits of the second.
            Patch(first.m_dangling, second.m_start);
            return Fragment{ first.m_start, std::move(second.m_dangling) };
        }

        //! The part zero or one time, preferring once.
        Fragment Optional(Fragment part)
        {
            const int split = Add(State::Split);
            if (!m_error.empty())
            {
                return part;
            }
            m_target.m_states[static_cast<std::size_t>(split)].m_out = part.m_start;
            // Two ways out remain open: those of the part, and the second exit of the split, which
            // skips it.
            part.m_dangling.push_back(split * 2 + 1);
            return Fragment{ split, std::move(part.m_dangling) };
        }

        Fragment Star(Fragment part)
        {
            const int split = Add(State::Split);
            if (!m_error.empty())
            {
                return part;
            }
            m_target.m_states[static_cast<std::size_t>(split)].m_out = part.m_start;
            // The part leads back to the split, which is also the start, so zero rounds are
            // possible and the split's second exit is the only way out. A part that can be empty,
            // as in "(a*)*", forms a cycle that consumes nothing; FullMatch breaks it by visiting
            // a state once per position.
            Patch(part.m_dangling, split);
            return Fragment{ split, { split * 2 + 1 } };
        }

        Fragment Emit(const Node& node)
        {
            // Cuts the recursion short after an error; the fragment returned is only a filler, as
            // Compile discards the program.
            if (!m_error.empty())
            {
                return Single(State::Jump);
            }
            switch (node.m_kind)
            {
            case Node::Literal:
            {
                Fragment fragment = Single(State::Char);
                if (m_error.empty())
                {
                    // Stored in lower case when case is ignored, to agree with FullMatch, which
                    // lowers each text character before comparing.
                    const unsigned char c = m_target.m_icase ? static_cast<unsigned char>(std::tolower(node.m_char)) : node.m_char;
                    m_target.m_states[static_cast<std::size_t>(fragment.m_start)].m_char = c;
                }
                return fragment;
            }
            case Node::AnyChar:
                return Single(State::Any);
            case Node::CharSet:
            {
                Fragment fragment = Single(State::Set);
                if (m_error.empty())
                {
                    m_target.m_states[static_cast<std::size_t>(fragment.m_start)].m_set = node.m_set;
                }
                return fragment;
            }
            case Node::Begin:
                return Single(State::AtBegin);
            case Node::End:
                return Single(State::AtEnd);
            case Node::Empty:
                return Single(State::Jump);
            case Node::Concat:
            {
                // The leading Jump gives even an empty sequence a start and an open exit, so
                // Sequence needs no special case.
                Fragment whole = Single(State::Jump);
                for (const auto& child : node.m_children)
                {
                    whole = Sequence(std::move(whole), Emit(*child));
                }
                return whole;
            }
            case Node::Alternation:
            {
                // Built from the last alternative to the first. For "a|b|c", c comes first, then a
                // split between b and c, then a split between a and that one, so the outermost
                // split tries a first. The open exits of all alternatives are gathered in one
                // list.
                Fragment result = Emit(*node.m_children.back());
                for (std::size_t i = node.m_children.size() - 1; i-- > 0;)
                {
                    Fragment option = Emit(*node.m_children[i]);
                    const int split = Add(State::Split);
                    // Has to precede the two writes below, because a failed Add returns 0 and they
                    // would overwrite the exits of state 0.
                    if (!m_error.empty())
                    {
                        return result;
                    }
                    m_target.m_states[static_cast<std::size_t>(split)].m_out = option.m_start;
                    m_target.m_states[static_cast<std::size_t>(split)].m_out1 = result.m_start;
                    option.m_dangling.insert(option.m_dangling.end(), result.m_dangling.begin(), result.m_dangling.end());
                    result = Fragment{ split, std::move(option.m_dangling) };
                }
                return result;
            }
            case Node::Repeat:
            {
                const Node& part = *node.m_children.front();
                Fragment whole = Single(State::Jump);
                // Each required round emits the part anew, since a state has one fixed target and
                // cannot be shared between rounds. Bracket sets are not copied; the new states
                // carry the same set index.
                for (int i = 0; i < node.m_min && m_error.empty(); ++i)
                {
                    whole = Sequence(std::move(whole), Emit(part));
                }
                if (node.m_max < 0)
                {
                    // The star gets a further copy: "a+" becomes one Char followed by a starred
                    // second Char, and "a*" only the starred one.
                    return Sequence(std::move(whole), Star(Emit(part)));
                }
                // For a{2,4} this adds two optional copies behind the two required ones. Skipping
                // the first leads to the second rather than past both, which accepts the same
                // texts. For {0} neither loop runs and the Jump alone matches the empty text.
                for (int i = node.m_min; i < node.m_max && m_error.empty(); ++i)
                {
                    whole = Sequence(std::move(whole), Optional(Emit(part)));
                }
                return whole;
            }
            }
            return Single(State::Jump);
        }

        basic_regex<char>& m_target;
        const char* m_end;
        const char* m_at;
        // Empty as long as no error has been found.
        VQStd::string m_error;
    };

    basic_regex<char>::basic_regex(const char* pattern, std::size_t length, flag_type flags)
        : m_icase((flags & regex_constants::icase) != 0)
    {
        // m_icase is set before this runs, as bracket parsing and emission both read it. A null
        // pattern counts as an empty one, whatever length was passed.
        RegexCompiler(*this, pattern ? pattern : "", pattern ? length : 0).Compile();
    }

    bool basic_regex<char>::FullMatch(const char* first, const char* last) const
    {
        if (!HasProgram())
        {
            return false;
        }
        const std::size_t length = static_cast<std::size_t>(last - first);
        VQStd::vector<int> current;
        VQStd::vector<int> next;
        // Holds the last text position at which each state was visited, starting with a value no
        // position takes. As positions only grow, the table never has to be cleared between
        // characters.
        VQStd::vector<std::size_t> seenAt(m_states.size(), static_cast<std::size_t>(-1));
        VQStd::vector<int> pending;
        std::size_t steps = 0;
        bool gaveUp = false;

        // The states reachable from the given one without consuming a character, at text position `at`.
        auto addClosure = [&](VQStd::vector<int>& list, int start, std::size_t at)
        {
            // An explicit stack replaces recursion, so a long chain of jumps cannot exhaust the
            // call stack. It is shared by all calls and empty on entry to each.
            pending.push_back(start);
            while (!pending.empty())
            {
                const int index = pending.back();
                pending.pop_back();
                if (index < 0 || seenAt[static_cast<std::size_t>(index)] == at)
                {
                    continue;
                }
                seenAt[static_cast<std::size_t>(index)] = at;
                // Counts visits over the whole match, not per character, so the limit bounds
                // roughly the text length times the live states.
                if (++steps > MaxSteps)
                {
                    gaveUp = true;
                    pending.clear();
                    return;
                }
                const State& state = m_states[static_cast<std::size_t>(index)];
                switch (state.m_kind)
                {
                case State::Split:
                    // Pushed in reverse, so the first exit is popped and followed first. The order
                    // affects only the list, not whether the text matches.
                    pending.push_back(state.m_out1);
                    pending.push_back(state.m_out);
                    break;
                case State::Jump:
                    pending.push_back(state.m_out);
                    break;
                case State::AtBegin:
                    // An anchor consumes nothing: the path goes on if the position fits and
                    // otherwise ends here. A '^' behind a consumed character can therefore never
                    // pass.
                    if (at == 0)
                    {
                        pending.push_back(state.m_out);
                    }
                    break;
                case State::AtEnd:
                    if (at == length)
                    {
                        pending.push_back(state.m_out);
                    }
                    break;
                default:
                    // Char, Any, Set and Accept stay in the list; they wait for the next character
                    // or for the end of the text.
                    list.push_back(index);
                    break;
                }
            }
        };

        // For "a*b" the states are two Jumps, Char a, a Split, Char b and Accept. On "aab" the
        // start reaches both Chars; each 'a' leads through the Split to both again, and 'b' leads
        // to Accept.
        addClosure(current, m_start, 0);
        for (std::size_t at = 0; at < length && !current.empty() && !gaveUp; ++at)
        {
            unsigned char c = static_cast<unsigned char>(first[at]);
            if (m_icase)
            {
                c = static_cast<unsigned char>(std::tolower(c));
            }
            next.clear();
            for (int index : current)
            {
                const State& state = m_states[static_cast<std::size_t>(index)];
                // Accept consumes nothing, so it drops out when more text follows. That is what
                // makes the whole text have to match, not just its beginning.
                const bool consumes = (state.m_kind == State::Char && state.m_char == c) || state.m_kind == State::Any ||
                    (state.m_kind == State::Set && m_sets[static_cast<std::size_t>(state.m_set)].test(c));
                if (consumes)
                {
                    addClosure(next, state.m_out, at + 1);
                    if (gaveUp)
                    {
                        break;
                    }
                }
            }
            // The new list becomes the live one, and the old one is reused as the next target.
            current.swap(next);
        }
        // Tested before the result is read, since the list may be incomplete after giving up. A
        // false result can thus also mean that the step limit was hit.
        if (gaveUp)
        {
            VQ_Assert(false, "regex_error(error_complexity): The complexity of an attempted match against a regular expression exceeded a "
                             "pre-set level.");
            return false;
        }
        // If the loop ended early because no state was left, the list is empty and the answer is
        // false.
        for (int index : current)
        {
            if (m_states[static_cast<std::size_t>(index)].m_kind == State::Accept)
            {
                return true;
            }
        }
        return false;
    }
} // namespace VQStd
