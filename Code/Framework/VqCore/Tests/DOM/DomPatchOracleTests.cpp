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

        //! Whether a copy of the patch writes into an array. The document patches' copy overwrites the element at
        //! an index and refuses "-", where JSON Patch's copy inserts as an add does; that difference is their
        //! stated behaviour, so such patches are counted and not compared.
        static bool CopiesIntoAnArray(nlohmann::json document, const std::vector<nlohmann::json>& operations)
        {
            for (const nlohmann::json& operation : operations)
            {
                const std::string path = operation.value("path", "");
                if (operation.value("op", "") == "copy" && !path.empty())
                {
                    const std::optional<nlohmann::json> parent = RandomJson::ValueAt(document, path.substr(0, path.rfind('/')));
                    if (parent && parent->is_array())
                    {
                        return true;
                    }
                }
                document = RandomJson::Apply(document, { operation }).value_or(document);
            }
            return false;
        }

        inline static std::size_t s_copiesIntoArrays = 0;

        //! Empty when the document patches and the oracle agree on the patch, else both answers.
        static std::string CompareApply(const nlohmann::json& document, const std::vector<nlohmann::json>& operations)
        {
            if (CopiesIntoAnArray(document, operations))
            {
                ++s_copiesIntoArrays;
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
        s_copiesIntoArrays = 0;
        const VqTest::PatchCaseCounts counts = VqTest::CheckRandomPatches(100, &CompareApply);
        std::printf("[ dom patch ] %zu patches, %zu of them applying whole, the same by both implementations; %zu skipped: a copy into an array\n",
            counts.m_cases, counts.m_applyingWhole, s_copiesIntoArrays);
        EXPECT_GT(counts.m_applyingWhole, counts.m_cases / 5) << "most patches must be worth applying";
        EXPECT_LT(counts.m_applyingWhole, counts.m_cases);
    }

    TEST_F(DomPatchOracle, TheDeltaBetweenRandomDocumentsTurnsOneIntoTheOtherAndBack)
    {
        std::printf("[ dom delta ] %zu document pairs\n", VqTest::CheckRandomDocumentPairs(60, &CompareDelta));
    }
} // namespace
