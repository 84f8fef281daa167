#pragma once
// The shared core of the renderer's product creators: a creator begins an
// asset, fills it through steps that each start with ValidateIsReady and
// refuse to act once an error was counted, and ends it, handing the finished
// asset to the asset manager. Errors and warnings are reported under the
// asset class's name and counted; the closing steps tell the caller whether
// the build succeeded.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/TypeInfo.h>

#include <cstdio>
#include <utility>

namespace VQ::RPI
{
    template<class AssetDataT>
    class AssetCreator
    {
    public:
        AssetCreator() = default;
        virtual ~AssetCreator() = default;
        AssetCreator(const AssetCreator&) = delete;
        AssetCreator& operator=(const AssetCreator&) = delete;

        //! When set, End fails if any warning was reported; Begin leaves it as it is.
        void SetWarningsAsErrors(bool value) { m_warningsAsErrors = value; }

        int GetErrorCount() const { return m_errorCount; }
        int GetWarningCount() const { return m_warningCount; }
        //! The build can no longer succeed: an error was counted, or a warning while warnings count as errors.
        bool IsFailed() const { return m_errorCount > 0 || (m_warningsAsErrors && m_warningCount > 0); }

        // Counted reports under the asset class's name, for the steps of the creator and of those driving it.
        template<class... Args>
        void ReportError(const char* format, Args... args)
        {
            ++m_errorCount;
            char message[4096];
            std::snprintf(message, sizeof message, format, args...);
            VQ_Error(m_assetClassName, false, "%s", message);
        }

        template<class... Args>
        void ReportWarning(const char* format, Args... args)
        {
            ++m_warningCount;
            char message[4096];
            std::snprintf(message, sizeof message, format, args...);
            VQ_Warning(m_assetClassName, false, "%s", message);
        }

    protected:
        //! False when refused: a build that is still going on (begun, no error counted) is kept, and the derived
        //! Begin leaves its own state to it too.
        bool BeginCommon(const VQ::Data::AssetId& assetId);
        bool EndCommon(VQ::Data::Asset<AssetDataT>& result);
        bool ValidateIsReady();
        bool ValidateIsAssetBuilt();

        VQ::Data::Asset<AssetDataT> m_asset;
        const char* m_assetClassName = VQ::VqTypeInfo<AssetDataT>::Name();
        int m_errorCount = 0;
        int m_warningCount = 0;
        bool m_warningsAsErrors = false;

    private:
        bool m_beginCalled = false;
        bool m_errorReportedOnce = false;
    };

    template<class AssetDataT>
    bool AssetCreator<AssetDataT>::BeginCommon(const VQ::Data::AssetId& assetId)
    {
        if (m_beginCalled && m_errorCount == 0)
        {
            // Starting over would throw away everything the build in progress has collected. A build that failed
            // is another matter: its End refused before handing over, and a new Begin is the way out of it.
            VQ_Assert(false, "Begin() was already called");
            return false;
        }
        VQ_Assert(!m_beginCalled, "Begin() was already called");
        VQ_Assert(!m_asset.GetData(), "Asset should be null at Begin()");
        m_errorCount = 0;
        m_warningCount = 0;
        m_errorReportedOnce = false;
        m_asset = VQ::Data::Asset<AssetDataT>(assetId, new AssetDataT(), VQ::Data::AssetLoadBehavior::PreLoad);
        m_beginCalled = true;
        if (!m_asset.GetData())
        {
            ReportError("Failed to create %s", m_assetClassName);
        }
        return true;
    }

    template<class AssetDataT>
    bool AssetCreator<AssetDataT>::ValidateIsReady()
    {
        if (!m_beginCalled)
        {
            VQ_Assert(false, "Begin() was not called");
            return false;
        }
        if (m_errorCount > 0)
        {
            if (!m_errorReportedOnce)
            {
                m_errorReportedOnce = true;
                ReportError("Cannot continue building %s because %d error(s) reported", m_assetClassName, m_errorCount);
            }
            return false;
        }
        return true;
    }

    template<class AssetDataT>
    bool AssetCreator<AssetDataT>::ValidateIsAssetBuilt()
    {
        if (!m_beginCalled)
        {
            VQ_Assert(false, "Begin() was not called");
            return false;
        }
        if (m_errorCount > 0)
        {
            if (!m_errorReportedOnce)
            {
                m_errorReportedOnce = true;
                ReportError("Failed to build %s because %d error(s) reported", m_assetClassName, m_errorCount);
            }
            return false;
        }
        if (m_warningsAsErrors && m_warningCount > 0)
        {
            ReportError("Failed to build %s because %d warning(s) reported", m_assetClassName, m_warningCount);
            return false;
        }
        if (m_asset.GetStatus() != VQ::Data::AssetStatus::Ready)
        {
            VQ_Assert(false, "Asset must be put into the Ready state before calling EndCommon().");
            return false;
        }
        return true;
    }

    template<class AssetDataT>
    bool AssetCreator<AssetDataT>::EndCommon(VQ::Data::Asset<AssetDataT>& result)
    {
        bool built = ValidateIsAssetBuilt();
        if (built && VQ::Data::AssetManager::IsReady() && m_asset->IsSharedInDatabase())
        {
            // The manager keeps data of another type listed under the id and refuses this one: handed out, the asset
            // would be one that no lookup of its id finds.
            const VQ::Data::Asset<VQ::Data::AssetData> listed =
                VQ::Data::AssetManager::Instance().FindAsset(m_asset.GetId(), VQ::Data::AssetLoadBehavior::NoLoad);
            if (listed.GetData() && listed.GetData() != m_asset.GetData() && listed.GetData()->RTTI_GetType() != m_asset->RTTI_GetType())
            {
                ReportError("Another kind of asset is registered under the id of this %s", m_assetClassName);
                built = false;
            }
        }
        // The creator is idle before the hand-over: the manager tells the asset's listeners of it, and one may begin
        // the next build on this creator there, which must neither see this build as still open nor be taken for it.
        VQ::Data::Asset<AssetDataT> finished = std::move(m_asset);
        m_asset = VQ::Data::Asset<AssetDataT>();
        m_beginCalled = false;
        if (!built)
        {
            finished.Release();
            return false;
        }
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::Instance().AssignAssetData(finished);
        }
        result = std::move(finished);
        return true;
    }
} // namespace VQ::RPI
