#pragma once
// The answer of one loader to a load request, and the fold of all loaders'
// answers into two results: one for the manifest, one for the asset itself.
// Each folds like ProcessingResult: a failure stays, a success beats "ignored".

#include <SceneCore/Events/ProcessingResult.h>

namespace VQ::SceneAPI::Events
{
    enum class LoadingResult : VQ::u32
    {
        Ignored = 0,
        AssetLoaded = 1,
        ManifestLoaded = 2,
        AssetFailure = 3,
        ManifestFailure = 4,
    };

    class LoadingResultCombiner
    {
    public:
        ProcessingResult GetManifestResult() const { return m_manifestResult.GetResult(); }
        ProcessingResult GetAssetResult() const { return m_assetResult.GetResult(); }

        //! Folds an answer in; a value outside the enumeration changes nothing.
        LoadingResultCombiner& operator=(LoadingResult result)
        {
            switch (result)
            {
            case LoadingResult::AssetLoaded:
                m_assetResult = ProcessingResult::Success;
                break;
            case LoadingResult::ManifestLoaded:
                m_manifestResult = ProcessingResult::Success;
                break;
            case LoadingResult::AssetFailure:
                m_assetResult = ProcessingResult::Failure;
                break;
            case LoadingResult::ManifestFailure:
                m_manifestResult = ProcessingResult::Failure;
                break;
            default:
                break;
            }
            return *this;
        }

    private:
        ProcessingResultCombiner m_manifestResult;
        ProcessingResultCombiner m_assetResult;
    };
} // namespace VQ::SceneAPI::Events
