// Document patches beside an independent JSON Patch implementation
// (nlohmann::json): random patches applied both ways give the same document
// or both fail, and the delta patch between two random documents, applied by
// either side, turns the first into the second (its inverse back again).

#include "DomTestFixture.h"

#include <VqCore/DOM/DomDeltaPatch.h>
#include <VqCore/DOM/DomPatch.h>

#include <Support/RandomJson.h>
#include <Support/RandomRounds.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
    using VQ::Dom::Value;
    using VqTest::RandomJson;
    namespace Strategy = VQ::Dom::PatchApplicationStrategy;

    class DomPatchOracle : public VqTest::DomFixture
    {
    protected:
        static Value ToDom(const nlohmann::json& json) { return Json(json.dump().c_str()); }
        static nlohmann::json ToJson(const Value& value) { return nlohmann::json::parse(Text(value)); }

        //! The document after the patch through the document patches, or nothing when it fails.
        static std::optional<nlohmann::json> ApplyByDom(const nlohmann::json& document, const std::vector<nlohmann::json>& operations)
        {
            auto patch = VQ::Dom::Patch::CreateFromDomRepresentation(ToDom(nlohmann::json(operations)));
            if (!patch.IsSuccess())
            {
                return std::nullopt;
            }
            auto result = patch.GetValue().Apply(ToDom(document), Strategy::HaltOnFailure);
            if (!result.IsSuccess())
            {
                return std::nullopt;
            }
            return ToJson(result.GetValue());
        }

        static std::string Describe(const std::optional<nlohmann::json>& result) { return result ? result->dump() : "(fails)"; }

        //! Whether the patch leaves what the document patches do alike with JSON Patch, by their stated rules: their
        //! copy overwrites the element at an index and refuses "-", where JSON Patch's copy inserts as an add does;
        //! and their paths read a digit segment as an index, so a member named "0" of an object (which a move's
        //! removal can bring under a path made for an array) is not addressed. Such patches are counted, not compared.
        static bool OutsideTheDocumentPatches(nlohmann::json document, const std::vector<nlohmann::json>& operations)
        {
            for (const nlohmann::json& operation : operations)
            {
                const std::string op = operation.value("op", "");
                const std::string path = operation.value("path", "");
                nlohmann::json state = document; // as the path is read: after the removal of a move
                if (op == "move")
                {
                    state = RandomJson::Apply(document, { { { "op", "remove" }, { "path", operation.value("from", "") } } }).value_or(document);
                }
                if (!path.empty())
                {
                    const std::string last = path.substr(path.rfind('/') + 1);
                    const std::optional<nlohmann::json> parent = RandomJson::ValueAt(state, path.substr(0, path.rfind('/')));
                    const bool digits = !last.empty() && last.find_first_not_of("0123456789") == std::string::npos;
                    if (parent && ((op == "copy" && parent->is_array()) || (digits && parent->is_object())))
                    {
                        return true;
                    }
                }
                document = RandomJson::Apply(document, { operation }).value_or(document);
            }
            return false;
        }

        inline static std::size_t s_outside = 0;

        //! Empty when the document patches and the oracle agree on the patch, else both answers.
        static std::string CompareApply(const nlohmann::json& document, const std::vector<nlohmann::json>& operations)
        {
            if (OutsideTheDocumentPatches(document, operations))
            {
                ++s_outside;
                return {};
            }
            const std::optional<nlohmann::json> expected = RandomJson::Apply(document, operations);
            const std::optional<nlohmann::json> actual = ApplyByDom(document, operations);
            return expected == actual ? std::string() : "the document patch gives " + Describe(actual) + ", the oracle " + Describe(expected);
        }

        //! Empty when the delta from `before` to `after`, and its inverse, do what they promise by both implementations.
        static std::string CompareDelta(const nlohmann::json& before, const nlohmann::json& after)
        {
            const VQ::Dom::DeltaPatchResult delta = VQ::Dom::GenerateHierarchicalDeltaPatch(ToDom(before), ToDom(after));
            const nlohmann::json forward = ToJson(delta.m_forwardPatch.GetDomRepresentation());
            const nlohmann::json inverse = ToJson(delta.m_inversePatch.GetDomRepresentation());
            std::string problems;
            auto expect = [&](const char* what, const std::optional<nlohmann::json>& result, const nlohmann::json& wanted)
            {
                if (result != wanted)
                {
                    problems += std::string(what) + " gives " + Describe(result) + "; ";
                }
            };
            std::optional<nlohmann::json> forwardByDom;
            auto forwardResult = delta.m_forwardPatch.Apply(ToDom(before), Strategy::HaltOnFailure);
            if (forwardResult.IsSuccess())
            {
                forwardByDom = ToJson(forwardResult.GetValue());
                auto inverseResult = delta.m_inversePatch.Apply(forwardResult.GetValue(), Strategy::HaltOnFailure);
                expect("the inverse after the forward patch", inverseResult.IsSuccess() ? std::optional(ToJson(inverseResult.GetValue())) : std::nullopt,
                    before);
            }
            expect("the forward patch", forwardByDom, after);
            expect("the oracle's application of the forward patch", RandomJson::Apply(before, forward.get<std::vector<nlohmann::json>>()), after);
            expect("the oracle's application of the inverse patch", RandomJson::Apply(after, inverse.get<std::vector<nlohmann::json>>()), before);
            return problems.empty() ? problems : problems + "forward " + forward.dump() + ", inverse " + inverse.dump();
        }
    };

    TEST_F(DomPatchOracle, RandomPatchesGiveTheSameDocumentAsTheOracleOrFailLikeIt)
    {
        s_outside = 0;
        const VqTest::PatchCaseCounts counts = VqTest::CheckRandomPatches(100, &CompareApply);
        std::printf("[ dom patch ] %zu patches, %zu of them applying whole, the same by both implementations; %zu skipped: a copy into "
                    "an array or a member named by digits\n",
            counts.m_cases, counts.m_applyingWhole, s_outside);
        EXPECT_GT(counts.m_applyingWhole, counts.m_cases / 5) << "most patches must be worth applying";
        EXPECT_LT(counts.m_applyingWhole, counts.m_cases);
    }

    TEST_F(DomPatchOracle, TheDeltaBetweenRandomDocumentsTurnsOneIntoTheOtherAndBack)
    {
        std::printf("[ dom delta ] %zu document pairs\n", VqTest::CheckRandomDocumentPairs(60, &CompareDelta));
    }
} // namespace
