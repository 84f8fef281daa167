// Prefab patches beside an independent JSON Patch implementation
// (nlohmann::json). A prefab patch skips a failing operation and goes on, so
// the oracle applies the operations one by one and passes over those that do
// not apply; the two must give the same document and agree on whether
// anything was skipped. The patch the serializer creates between two random
// documents must turn the first into the second, by either implementation.

#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>

#include "PrefabTestDom.h"

#include <Common/RecordingTrace.h>
#include <Support/RandomJson.h>
#include <Support/RandomRounds.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
    using VqTest::RandomJson;
    using VqToolsFramework::Prefab::PrefabDom;
    namespace PrefabDomUtils = VqToolsFramework::Prefab::PrefabDomUtils;
    namespace JSR = VQ::JsonSerializationResult;

    PrefabDom ToPrefabDom(const nlohmann::json& json) { return VqTest::ParsePrefabDom(json.dump().c_str()); }
    nlohmann::json ToJson(const rapidjson::Value& value) { return nlohmann::json::parse(VqTest::WriteJson(value)); }

    //! Empty when the prefab patch and the operation-by-operation oracle agree, else both answers.
    std::string CompareApply(const nlohmann::json& document, const std::vector<nlohmann::json>& operations)
    {
        const auto [expected, expectedAllApplied] = RandomJson::ApplyEach(document, operations);

        PrefabDom target = ToPrefabDom(document);
        const PrefabDom patches = ToPrefabDom(nlohmann::json(operations));
        VqTest::RecordingTrace trace; // skipped operations are warned about
        const JSR::ResultCode result = PrefabDomUtils::ApplyPatches(target, target.GetAllocator(), patches);
        const nlohmann::json actual = ToJson(target);
        const bool actualAllApplied = result.GetOutcome() == JSR::Outcomes::Success;
        if (actual != expected || actualAllApplied != expectedAllApplied)
        {
            return "the prefab patch gives " + actual.dump() + (actualAllApplied ? "" : " skipping some") + ", the oracle " + expected.dump() +
                (expectedAllApplied ? "" : " skipping some");
        }
        return {};
    }

    //! Empty when the created patch turns `before` into `after` by both implementations.
    std::string CompareCreatedPatch(const nlohmann::json& before, const nlohmann::json& after)
    {
        const PrefabDom source = ToPrefabDom(before);
        const PrefabDom target = ToPrefabDom(after);
        PrefabDom patch;
        VqTest::RecordingTrace trace;
        const JSR::ResultCode created =
            VQ::JsonSerialization::CreatePatch(patch, patch.GetAllocator(), source, target, VQ::JsonMergeApproach::JsonPatch, VQ::JsonCreatePatchSettings{});
        if (created.GetProcessing() == JSR::Processing::Halted)
        {
            return "the patch was not created";
        }
        const nlohmann::json operations = ToJson(patch);
        std::string problems;
        const std::optional<nlohmann::json> byOracle = RandomJson::Apply(before, operations.get<std::vector<nlohmann::json>>());
        if (byOracle != after)
        {
            problems += "the oracle's application gives " + (byOracle ? byOracle->dump() : std::string("(fails)")) + "; ";
        }
        PrefabDom patched = ToPrefabDom(before);
        const JSR::ResultCode applied = PrefabDomUtils::ApplyPatches(patched, patched.GetAllocator(), patch);
        if (ToJson(patched) != after || applied.GetOutcome() != JSR::Outcomes::Success)
        {
            problems += "the prefab application gives " + ToJson(patched).dump() + "; ";
        }
        return problems.empty() ? problems : problems + "patch " + operations.dump();
    }

    TEST(PrefabPatchOracle, RandomPatchesGiveTheOraclesDocumentSkippingWhatDoesNotApply)
    {
        const VqTest::PatchCaseCounts counts = VqTest::CheckRandomPatches(100, &CompareApply);
        std::printf("[ prefab patch ] %zu patches, %zu of them applying whole\n", counts.m_cases, counts.m_applyingWhole);
        EXPECT_LT(counts.m_applyingWhole, counts.m_cases) << "some operations must be skipped";
    }

    TEST(PrefabPatchOracle, TheCreatedPatchTurnsTheSourceIntoTheTarget)
    {
        std::printf("[ prefab created patch ] %zu document pairs\n", VqTest::CheckRandomDocumentPairs(100, &CompareCreatedPatch));
    }
} // namespace
