#pragma once
// Measures a fixed set of named metrics (durations in microseconds) over a
// number of capture batches, each a fixed number of frames after a waiting
// period, and writes the results as JSON trace events to
// "<project user folder>/Performance_<category>_<time>.<extension>". The owner
// calls FrameTick once per frame and RecordSample (or RecordPeriodicEvent)
// whenever a metric has a value; callers check IsWaitingBeforeCapture before
// recording. Not locked: one thread (the frame loop) drives a collector.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Metrics/JsonTraceEventLogger.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Statistics/StatisticsManager.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::Debug
{
    class PerformanceCollector
    {
    public:
        static constexpr const char* LogName = "PerformanceCollector";

        // Argument keys of the statistics events.
        static constexpr const char* AVG = "avg";
        static constexpr const char* MIN = "min";
        static constexpr const char* MAX = "max";
        static constexpr const char* SAMPLE_COUNT = "sampleCount";
        static constexpr const char* UNITS = "units";
        static constexpr const char* VARIANCE = "variance";
        static constexpr const char* STDEV = "stdev";
        static constexpr const char* MOST_RECENT_SAMPLE = "mostRecentSampleValue";

        enum class DataLogType : u32
        {
            LogStatistics = 0, //!< one summary event per metric per batch
            LogAllSamples = 1, //!< one event per sample
        };

        //! The callback gets the number of batches still to capture after each batch; after the
        //! last one the output file is already complete and closed. It may start another capture
        //! or destroy the collector.
        using BatchCompleteCallback = VQStd::function<void(u32 pendingBatches)>;

        //! A duplicated metric name is asserted once and kept once.
        PerformanceCollector(VQStd::string_view logCategory, VQStd::span<const VQStd::string_view> metricNames,
            BatchCompleteCallback onBatchComplete, VQStd::string_view fileExtension = "json");

        PerformanceCollector(const PerformanceCollector&) = delete;
        PerformanceCollector& operator=(const PerformanceCollector&) = delete;

        void FrameTick();
        //! An unknown metric name is ignored.
        void RecordSample(VQStd::string_view metricName, s64 durationUs);
        //! Records the time since the metric's previous occurrence within the batch.
        void RecordPeriodicEvent(VQStd::string_view metricName);
        //! True while waiting before a batch, and while no batches remain.
        bool IsWaitingBeforeCapture() const;

        void UpdateDataLogType(DataLogType type);
        void UpdateFrameCountPerCaptureBatch(u32 count);
        void UpdateWaitTimeBeforeEachBatch(s64 seconds);
        //! From idle, starts a new output file first; 0 during a capture stops it at once and finishes its file.
        void UpdateNumberOfCaptureBatches(u32 count);

        DataLogType GetDataLogType() const { return m_dataLogType; }
        u32 GetFrameCountPerCaptureBatch() const { return m_frameCountPerCaptureBatch; }
        s64 GetWaitTimeBeforeEachBatch() const { return m_waitTimeBeforeEachBatchSeconds; }
        u32 GetNumberOfCaptureBatches() const { return m_numberOfCaptureBatches; }
        const IO::Path& GetOutputFilePath() const { return m_outputFilePath; }

    private:
        void CreateOutputJsonFile();
        void RecordStatistics();
        void RestartPeriodicEventStamps();
        //! False, with the warning, while batches remain.
        bool AcceptsControlChange(const char* operation) const;

        using SteadyNanoseconds = s64;
        static SteadyNanoseconds SteadyNow();

        u32 m_numberOfCaptureBatches = 0;
        DataLogType m_dataLogType = DataLogType::LogStatistics;
        u32 m_frameCountPerCaptureBatch = 50;
        s64 m_waitTimeBeforeEachBatchSeconds = 3;
        VQStd::string m_logCategory;
        u32 m_frameCount = 0;
        SteadyNanoseconds m_waitStart = 0;
        bool m_isWaitingBeforeNextBatch = true;
        BatchCompleteCallback m_onBatchCompleteCallback;
        VQStd::string m_fileExtension;
        Statistics::StatisticsManager<VQStd::string> m_statisticsManager;
        VQStd::unordered_map<VQStd::string, SteadyNanoseconds> m_periodicEventStamps;
        VQStd::vector<char> m_inMemoryOutput;
        IO::Path m_outputFilePath{ IO::PosixPathSeparator };
        //! The output file could be opened: only then is it announced as holding the data.
        bool m_outputFileOpen = false;
        //! The event logger records only while its switch is on; this registry holds the collector's own switch.
        SettingsRegistryImpl m_loggerSwitch;
        Metrics::JsonTraceEventLogger m_eventLogger;
    };
} // namespace VQ::Debug
