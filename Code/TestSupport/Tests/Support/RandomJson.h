#pragma once
// Random JSON documents and JSON Patch operations for the tests that compare
// the project's document patches with an independent implementation
// (nlohmann::json from Debian's nlohmann-json3-dev, header only, used by test
// programs alone). Documents are small and deep, with few distinct keys and
// values, so that random operations often hit existing members and random
// edits often collide. Operations are mostly valid; some name missing
// members, indices past the end or a "test" value that differs.

#include <Support/RandomRounds.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace VqTest
{
    class RandomJson
    {
    public:
        //! Varied documents also hold the numbers whose kinds compare across (1 and 1.0, the widest integers)
        //! and member names that need escaping in a pointer ("a/b", "~", ""); the operations are for plain ones.
        enum class Leaves
        {
            Plain,
            Varied,
        };

        explicit RandomJson(std::mt19937& random, Leaves leaves = Leaves::Plain)
            : m_random(random)
            , m_leaves(leaves)
        {
        }

        std::size_t Below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(m_random); }

        nlohmann::json Document(int depth = 0)
        {
            const std::size_t kind = Below(depth >= 3 ? 5 : 8);
            switch (kind)
            {
            case 0:
                return nullptr;
            case 1:
                return Below(2) == 0;
            case 2:
                if (m_leaves == Leaves::Varied)
                {
                    switch (Below(4))
                    {
                    case 0:
                        return 1.0;
                    case 1:
                        return 1.5;
                    case 2:
                        return 18446744073709551615ull;
                    default:
                        return -9223372036854775807ll;
                    }
                }
                return static_cast<int>(Below(4)) - 1;
            case 3:
                return std::string(1, "xyz"[Below(3)]);
            case 4:
                return Below(2) ? nlohmann::json::object() : nlohmann::json::array();
            case 5:
            case 6:
            {
                nlohmann::json object = nlohmann::json::object();
                for (std::size_t i = Below(5); i > 0; --i)
                {
                    object[Key()] = Document(depth + 1);
                }
                return object;
            }
            default:
            {
                nlohmann::json array = nlohmann::json::array();
                for (std::size_t i = Below(5); i > 0; --i)
                {
                    array.push_back(Document(depth + 1));
                }
                return array;
            }
            }
        }

        //! One operation on the document; mostly one that applies.
        nlohmann::json Operation(const nlohmann::json& document)
        {
            static const char* const kinds[] = { "add", "add", "remove", "replace", "copy", "move", "test" };
            const std::string op = kinds[Below(std::size(kinds))];
            nlohmann::json operation = { { "op", op } };
            if (op == "add")
            {
                operation["path"] = InsertPath(document);
            }
            else
            {
                operation["path"] = ExistingPath(document, op != "remove");
            }
            if (op == "copy" || op == "move")
            {
                // Moving the root is left out: JSON Patch allows it only onto itself, which the oracle refuses.
                operation["from"] = ExistingPath(document, op == "copy");
                if (op == "copy" || Below(2) == 0)
                {
                    operation["path"] = InsertPath(document);
                }
            }
            if (op == "add" || op == "replace")
            {
                operation["value"] = Document(2);
            }
            if (op == "test")
            {
                const std::optional<nlohmann::json> current = ValueAt(document, operation["path"].get<std::string>());
                operation["value"] = current && Below(3) != 0 ? *current : Document(2);
            }
            return operation;
        }

        //! A patch of up to `count` operations, each made against the document as the earlier ones left it,
        //! so that most patches apply as a whole.
        std::vector<nlohmann::json> Operations(nlohmann::json document, std::size_t count)
        {
            std::vector<nlohmann::json> operations;
            for (std::size_t i = 0; i < count; ++i)
            {
                operations.push_back(Operation(document));
                if (std::optional<nlohmann::json> next = Apply(document, { operations.back() }))
                {
                    document = std::move(*next);
                }
            }
            return operations;
        }

        //! The oracle: the document after the whole patch, or nothing when the patch does not apply. Where the
        //! library is more lenient than JSON Patch, the operation is refused here first: it lets "remove" of a
        //! member of a value that is neither object nor array pass as a no-op, and it adds a member to null as
        //! to an empty object, where JSON Patch requires the removed value to exist and the parent of an added
        //! one to be an object or an array; and it moves a value into itself by adding it where the removal
        //! left something else, where JSON Patch refuses a "from" that is a proper prefix of the "path".
        static std::optional<nlohmann::json> Apply(const nlohmann::json& document, const std::vector<nlohmann::json>& operations)
        {
            nlohmann::json result = document;
            try
            {
                for (const nlohmann::json& operation : operations)
                {
                    const std::string op = operation.value("op", "");
                    const std::string path = operation.value("path", "");
                    if (op == "remove" && !ValueAt(result, path))
                    {
                        return std::nullopt;
                    }
                    if (op == "move")
                    {
                        // JSON Patch's move: the removal, then an add at the path as the removal left the document.
                        const std::string from = operation.value("from", "");
                        const std::optional<nlohmann::json> moved = ValueAt(result, from);
                        if (!moved || from.empty() || path.rfind(from + "/", 0) == 0)
                        {
                            return std::nullopt;
                        }
                        result = result.patch(nlohmann::json::array({ { { "op", "remove" }, { "path", from } } }));
                        const std::optional<nlohmann::json> next = Apply(result, { { { "op", "add" }, { "path", path }, { "value", *moved } } });
                        if (!next)
                        {
                            return std::nullopt;
                        }
                        result = *next;
                        continue;
                    }
                    if ((op == "add" || op == "copy") && !path.empty())
                    {
                        const std::optional<nlohmann::json> parent = ValueAt(result, path.substr(0, path.rfind('/')));
                        if (!parent || !(parent->is_object() || parent->is_array()))
                        {
                            return std::nullopt;
                        }
                    }
                    result = result.patch(nlohmann::json::array({ operation }));
                }
                return result;
            }
            catch (const nlohmann::json::exception&)
            {
                return std::nullopt;
            }
        }

        //! The document after each operation that applies, in order, passing over those that do not; the flag
        //! tells whether every one applied.
        static std::pair<nlohmann::json, bool> ApplyEach(nlohmann::json document, const std::vector<nlohmann::json>& operations)
        {
            bool all = true;
            for (const nlohmann::json& operation : operations)
            {
                if (std::optional<nlohmann::json> next = Apply(document, { operation }))
                {
                    document = std::move(*next);
                }
                else
                {
                    all = false;
                }
            }
            return { std::move(document), all };
        }

        static std::optional<nlohmann::json> ValueAt(const nlohmann::json& document, const std::string& pointer)
        {
            try
            {
                return document.at(nlohmann::json::json_pointer(pointer));
            }
            catch (const nlohmann::json::exception&)
            {
                return std::nullopt;
            }
        }

    private:
        std::string Key()
        {
            static const char* const varied[] = { "a", "b", "a/b", "~", "" };
            return m_leaves == Leaves::Varied ? varied[Below(std::size(varied))] : std::string(1, "abcd"[Below(4)]);
        }

        //! Every pointer into the document, the root ("") first.
        static void Pointers(const nlohmann::json& value, const std::string& prefix, std::vector<std::string>& pointers)
        {
            pointers.push_back(prefix);
            if (value.is_object())
            {
                for (const auto& [key, member] : value.items())
                {
                    Pointers(member, prefix + "/" + key, pointers);
                }
            }
            else if (value.is_array())
            {
                for (std::size_t i = 0; i < value.size(); ++i)
                {
                    Pointers(value[i], prefix + "/" + std::to_string(i), pointers);
                }
            }
        }

        //! A pointer to a value of the document (the root only when allowed); one in six names a missing member.
        std::string ExistingPath(const nlohmann::json& document, bool allowRoot)
        {
            std::vector<std::string> pointers;
            Pointers(document, "", pointers);
            if (!allowRoot)
            {
                pointers.erase(pointers.begin());
            }
            if (pointers.empty() || Below(6) == 0)
            {
                // A digit segment names an array element, a letter a member: the document patches read digit
                // segments as indices, so "/0" of an object would mean different things to the two sides.
                const std::string parent = pointers.empty() ? std::string() : pointers[Below(pointers.size())];
                const bool array = document.at(nlohmann::json::json_pointer(parent)).is_array();
                return parent + "/" + (array ? std::to_string(Below(5)) : Key());
            }
            return pointers[Below(pointers.size())];
        }

        //! Where an add may put a value: a member of an object, an index up to the size or "-" of an array,
        //! sometimes the root or a place that does not exist.
        std::string InsertPath(const nlohmann::json& document)
        {
            std::vector<std::string> pointers;
            Pointers(document, "", pointers);
            std::vector<std::string> containers;
            for (const std::string& pointer : pointers)
            {
                const nlohmann::json& value = document.at(nlohmann::json::json_pointer(pointer));
                if (value.is_object() || value.is_array())
                {
                    containers.push_back(pointer);
                }
            }
            if (containers.empty() || Below(12) == 0)
            {
                return Below(2) ? std::string() : "/" + Key() + "/" + Key();
            }
            const std::string parent = containers[Below(containers.size())];
            const nlohmann::json& container = document.at(nlohmann::json::json_pointer(parent));
            if (container.is_object())
            {
                return parent + "/" + Key();
            }
            const std::size_t index = Below(container.size() + 2); // one past the end does not apply
            return parent + "/" + (Below(4) == 0 ? std::string("-") : std::to_string(index));
        }

        std::mt19937& m_random;
        Leaves m_leaves;
    };

    //! The operations as the text of one patch array.
    inline std::string PatchText(const std::vector<nlohmann::json>& operations)
    {
        return nlohmann::json(operations).dump();
    }

    //! Two documents for the tests of patches made between them: mostly the second is the first after a few
    //! random edits, so that the patch is small and deep; sometimes it is unrelated.
    struct DocumentPair
    {
        nlohmann::json m_before;
        std::vector<nlohmann::json> m_edits;
        std::optional<nlohmann::json> m_unrelated;

        static DocumentPair Random(RandomJson& generator)
        {
            DocumentPair pair;
            pair.m_before = generator.Document();
            pair.m_edits = generator.Operations(pair.m_before, 1 + generator.Below(5));
            if (generator.Below(8) == 0)
            {
                pair.m_unrelated = generator.Document();
            }
            return pair;
        }

        nlohmann::json After() const { return m_unrelated ? *m_unrelated : RandomJson::ApplyEach(m_before, m_edits).first; }

        //! `compare(before, after)` is empty when the two agree. For a pair it fails on: the pair, with the edits cut
        //! down to the fewest that still fail, and what the comparison says of it.
        template<class Compare>
        std::string Shrunk(Compare compare) const
        {
            DocumentPair small = *this;
            if (!m_unrelated)
            {
                small.m_edits = ShrinkSequence(m_edits,
                    [&](const std::vector<nlohmann::json>& edits) { return !compare(m_before, RandomJson::ApplyEach(m_before, edits).first).empty(); });
            }
            return "before " + m_before.dump() + (m_unrelated ? "" : ", edits " + PatchText(small.m_edits)) + ", after " + small.After().dump() + ": " +
                compare(m_before, small.After());
        }
    };

    struct PatchCaseCounts
    {
        std::size_t m_cases = 0;
        std::size_t m_applyingWhole = 0; //!< patches every operation of which applies
    };

    //! `compare(document, operations)` on random documents and patches, empty when the implementation under test
    //! agrees with the oracle; the first disagreement is reported with its patch shrunk.
    template<class Compare>
    PatchCaseCounts CheckRandomPatches(std::size_t defaultRounds, Compare compare)
    {
        PatchCaseCounts counts;
        ForEachRandomCase(defaultRounds,
            [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
            {
                RandomJson generator(random);
                const nlohmann::json document = generator.Document();
                const std::vector<nlohmann::json> operations = generator.Operations(document, 1 + generator.Below(4));
                ++counts.m_cases;
                counts.m_applyingWhole += RandomJson::ApplyEach(document, operations).second ? 1 : 0;
                if (!compare(document, operations).empty())
                {
                    const auto small =
                        ShrinkSequence(operations, [&](const std::vector<nlohmann::json>& candidate) { return !compare(document, candidate).empty(); });
                    ADD_FAILURE() << SeedText(seed, round) << ": on " << document.dump() << " the patch " << PatchText(operations) << " shrinks to "
                                  << PatchText(small) << ": " << compare(document, small);
                    return false;
                }
                return true;
            });
        return counts;
    }

    //! `compare(before, after)` on random document pairs, empty when the patch made between them works both ways;
    //! the first failure is reported with its edits shrunk. Returns the number of pairs.
    template<class Compare>
    std::size_t CheckRandomDocumentPairs(std::size_t defaultRounds, Compare compare)
    {
        std::size_t pairs = 0;
        ForEachRandomCase(defaultRounds,
            [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
            {
                RandomJson generator(random);
                const DocumentPair pair = DocumentPair::Random(generator);
                ++pairs;
                if (!compare(pair.m_before, pair.After()).empty())
                {
                    ADD_FAILURE() << SeedText(seed, round) << ": " << pair.Shrunk(compare);
                    return false;
                }
                return true;
            });
        return pairs;
    }
} // namespace VqTest
