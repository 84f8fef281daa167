/*
 * Opens its log and then joins the notification bus, so that each missing file reported becomes
 * one warning line; without a log folder it stays off the bus.
 */
#include <VqFramework/Logging/MissingAssetLogger.h>

#include <VqCore/Debug/Report.h>

#include <cstdio>

namespace VqFramework
{
    MissingAssetLogger::MissingAssetLogger()
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        const char* logFolder = fileIO ? fileIO->GetAlias("@log@") : nullptr;
        if (!logFolder)
        {
            // Warns when a file IO exists but has no @log@ alias; with no file IO at all it stays
            // silent.
            VQ_Warning("Log Component", !fileIO, "Please set the log alias first, before trying to log data");
            return;
        }
        m_logFile = std::make_unique<LogFile>(logFolder, "PakMissingAssets", LogFile::DefaultRollOverLength, false);
        if (m_logFile->IsOpen())
        {
            m_logFile->AppendLog(LogFile::SEV_NORMAL, "------------------------ START LOG ------------------------");
        }
        BusConnect();
    }

    MissingAssetLogger::~MissingAssetLogger()
    {
        BusDisconnect();
    }

    void MissingAssetLogger::FileMissing(const char* filePath)
    {
        if (m_logFile)
        {
            char line[VQ::IO::MaxPathLength + 32];
            // An overlong path is cut to fit the buffer, and a null one leaves just the prefix.
            std::snprintf(line, sizeof(line), "Missing from bundle: %s", filePath ? filePath : "");
            m_logFile->AppendLog(LogFile::SEV_WARNING, line);
        }
    }
} // namespace VqFramework
