// libFuzzer entry point for the comparison-rules reader: any bytes, written as
// a ".rules" file, must load into steps or be refused with the load text,
// never crash; the steps of a file that loads are edited through every setter
// (which check indexes and step kinds) and, when they can be saved, must load back.

#include "BundleInputFuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using VqToolsFramework::AssetFileInfoListComparison;
    static VqFuzz::BundleInputSetup setup;
    static const std::string path = VqFuzz::BundleInputSetup::TemporaryFile("input.rules");
    static const std::string again = VqFuzz::BundleInputSetup::TemporaryFile("again.rules");
    VqFuzz::BundleInputSetup::Write(path, data, size);
    auto loaded = AssetFileInfoListComparison::Load(path.c_str());
    if (!loaded.IsSuccess())
    {
        return 0;
    }
    AssetFileInfoListComparison comparison = loaded.GetValue();
    const std::size_t steps = comparison.GetNumComparisonSteps();
    for (std::size_t i = 0; i < steps; ++i)
    {
        const auto step = comparison.GetComparisonList()[i];
        AssetFileInfoListComparison::GetComparisonTypeName(step.m_comparisonType);
        AssetFileInfoListComparison::GetFilePatternTypeName(step.m_filePatternType);
        comparison.SetFilePattern(i, step.m_filePattern);
        comparison.SetSecondInput(i, step.m_secondInput);
    }
    comparison.MoveComparisonStep(0, steps);
    // Texts that are not UTF-8 cannot be written as XML; the save refuses them with its report.
    if (!comparison.Save(again.c_str()))
    {
        return 0;
    }
    const auto reloaded = AssetFileInfoListComparison::Load(again.c_str());
    if (!reloaded.IsSuccess() || reloaded.GetValue().GetNumComparisonSteps() != steps)
    {
        std::abort();
    }
    return 0;
}
