#pragma once
// The shared steps of every product builder: a derived creator's Begin calls
// BeginCommon, each setter starts with ValidateIsReady, and End checks its
// own rules, sets the asset ready and finishes with EndCommon. Problems are
// counted errors and warnings reported under the asset class's name; after
// the first error every step refuses to act and the refusal is reported once.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/TypeInfo.h>

#include <cstdio>
#include <utility>

namespace VQ::RPI
{
    template<class T>
    class AssetCreator
    {
    public:
        AssetCreator() = default;
        AssetCreator(const AssetCreator&) = delete;
        AssetCreator& operator=(const AssetCreator&) = delete;
        virtual ~AssetCreator() { m_asset.Release(); }

        void SetWarningsAsErrors(bool value) { m_warningsAsErrors = value; }

        int GetErrorCount() const { return m_errorCount; }
        int GetWarningCount() const { return m_warningCount; }

    protected:
        void BeginCommon(const Data::AssetId& assetId)
        {
            VQ_Assert(!m_beginCalled, "Begin() was already called");
            VQ_Assert(!m_asset.GetData(), "Asset should be null at Begin()");
            m_errorCount = 0;
            m_warningCount = 0;
            m_errorsReported = false;
            m_asset = Data::Asset<T>(assetId, new T(), Data::AssetLoadBehavior::PreLoad);
            m_beginCalled = true;
            if (!m_asset.GetData())
            {
                ReportError("Failed to create %s", m_assetClassName);
            }
        }

        bool ValidateIsReady()
        {
            if (!m_beginCalled)
            {
                VQ_Assert(false, "Begin() was not called");
                return false;
            }
            if (m_errorCount > 0)
            {
                if (!m_errorsReported)
                {
                    m_errorsReported = true;
                    ReportError("Cannot continue building %s because %d error(s) reported", m_assetClassName, m_errorCount);
                }
                return false;
            }
            return true;
        }

        bool ValidateIsAssetBuilt()
        {
            if (!m_beginCalled)
            {
                VQ_Assert(false, "Begin() was not called");
                return false;
            }
            if (m_errorCount > 0)
            {
                if (!m_errorsReported)
                {
                    m_errorsReported = true;
                    ReportError("Failed to build %s because %d error(s) reported", m_assetClassName, m_errorCount);
                }
                return false;
            }
            if (m_warningsAsErrors && m_warningCount > 0)
            {
                ReportError("Failed to build %s because %d warning(s) reported", m_assetClassName, m_warningCount);
                return false;
            }
            if (m_asset.GetStatus() != Data::AssetStatus::Ready)
            {
                VQ_Assert(false, "Asset must be put into the Ready state before calling EndCommon().");
                return false;
            }
            return true;
        }

        bool EndCommon(Data::Asset<T>& result)
        {
            const bool ok = ValidateIsAssetBuilt();
            if (ok)
            {
                Data::AssetManager::Instance().AssignAssetData(m_asset);
                result = std::move(m_asset);
            }
            else
            {
                m_asset.Release();
            }
            m_beginCalled = false;
            return ok;
        }

        // The arguments are taken before the count goes up, so a count passed in prints its earlier value.
        template<class... Args>
        void ReportError(const char* format, Args... args)
        {
            char message[4096];
            Format(message, format, args...);
            ++m_errorCount;
            VQ_Error(m_assetClassName, false, "%s", message);
        }

        template<class... Args>
        void ReportWarning(const char* format, Args... args)
        {
            char message[4096];
            Format(message, format, args...);
            ++m_warningCount;
            VQ_Warning(m_assetClassName, false, "%s", message);
        }

        Data::Asset<T> m_asset;
        const char* m_assetClassName = VqTypeInfo<T>::Name();
        int m_errorCount = 0;
        int m_warningCount = 0;
        bool m_warningsAsErrors = false;
        bool m_beginCalled = false;
        bool m_errorsReported = false;

    private:
        template<class... Args>
        static void Format(char (&buffer)[4096], const char* format, Args... args)
        {
            if constexpr (sizeof...(Args) == 0)
            {
                std::snprintf(buffer, sizeof(buffer), "%s", format);
            }
            else
            {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
                std::snprintf(buffer, sizeof(buffer), format, args...);
#pragma GCC diagnostic pop
            }
        }
    };
} // namespace VQ::RPI
