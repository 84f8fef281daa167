#pragma once
// Writes the files the archive could not find in any pack into its own log,
// "PakMissingAssets.log" in the @log@ folder.

#include <VqFramework/Archive/MissingFileReport.h>
#include <VqFramework/Logging/LogFile.h>

#include <memory>

namespace VqFramework
{
    class MissingAssetLogger : public MissingAssetNotificationBus::Handler
    {
    public:
        MissingAssetLogger();
        ~MissingAssetLogger() override;

        void FileMissing(const char* filePath) override;

    private:
        std::unique_ptr<LogFile> m_logFile;
    };
} // namespace VqFramework
