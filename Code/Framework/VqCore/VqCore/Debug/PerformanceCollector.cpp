/*
 * Runs captures as a small state machine driven by FrameTick: idle while no batches remain, then
 * waiting, then counting frames, and back to waiting after each batch. A nonzero
 * UpdateNumberOfCaptureBatches leaves idle and opens the output. Samples either go straight to the
 * event logger or gather in the statistics manager, which is summarized and reset when a batch
 * ends. The logger's stream is detached when the last batch ends or the capture is stopped, which
 * completes the output.
 */
#include <VqCore/Debug/PerformanceCollector.h>

#include <VqCore/Date/DateFormat.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Interface/Interface.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace VQ::Debug
{
    namespace
    {
        constexpr const char* ProjectUserPathKey = "/ZENO/Runtime/FilePaths/SourceProjectUserPath";
        constexpr const char* EventLoggerName = "PerformanceCollector";

        bool TraceLevelAtLeast(int level) { return ITrace::Instance().GetTraceLogLevel() >= level; }

        //! Truncated toward zero; a value outside the signed 64-bit range gives the smallest one.
        s64 AverageToDuration(double average)
        {
            constexpr double Limit = 9223372036854775808.0; // 2^63
            // Written as a negated range test so that NaN, which fails both comparisons, also
            // takes this branch. Converting an out-of-range double to an integer would be
            // undefined. Within the range 1234.9 becomes 1234 and -3.9 becomes -3.
            if (!(average > -Limit && average < Limit))
            {
                return std::numeric_limits<s64>::min();
            }
            return static_cast<s64>(average);
        }
    } // namespace

    // The logger receives the address of m_loggerSwitch, which is declared before it and so is
    // built earlier and destroyed later. That member order has to stay.
    PerformanceCollector::PerformanceCollector(VQStd::string_view logCategory, VQStd::span<const VQStd::string_view> metricNames,
        BatchCompleteCallback onBatchComplete, VQStd::string_view fileExtension)
        : m_logCategory(logCategory)
        , m_onBatchCompleteCallback(std::move(onBatchComplete))
        , m_fileExtension(fileExtension)
        , m_eventLogger(Metrics::JsonTraceEventLoggerConfig{ EventLoggerName, &m_loggerSwitch })
    {
        VQ_Assert(m_onBatchCompleteCallback != nullptr, "The batch-complete callback is required");
        // The logger follows its switch through a notifier, so it records from here on.
        m_loggerSwitch.Set(Metrics::Internal::SettingsKey(VQStd::string(EventLoggerName) + "/Active"), true);
        for (VQStd::string_view name : metricNames)
        {
            const VQStd::string metric(name);
            if (m_statisticsManager.AddStatistic(metric, metric, "us") == nullptr)
            {
                // A string_view need not end in a terminator, hence the explicit length for the
                // name.
                VQ_Assert(false, "Failed to add metric with name <%.*s>. Maybe already added?", static_cast<int>(name.size()), name.data());
            }
        }
        RestartPeriodicEventStamps();
    }

    PerformanceCollector::SteadyNanoseconds PerformanceCollector::SteadyNow()
    {
        // The steady clock does not jump when the system time is set, so differences between two
        // readings are true elapsed times.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    bool PerformanceCollector::IsWaitingBeforeCapture() const
    {
        return m_isWaitingBeforeNextBatch || m_numberOfCaptureBatches == 0;
    }

    void PerformanceCollector::FrameTick()
    {
        if (m_numberOfCaptureBatches == 0)
        {
            return;
        }
        if (m_isWaitingBeforeNextBatch)
        {
            // A wait of zero or less skips the timing, and the batch starts on this very tick.
            if (m_waitTimeBeforeEachBatchSeconds > 0)
            {
                const SteadyNanoseconds now = SteadyNow();
                // Zero marks a wait whose clock has not started. The wait thus runs from the first
                // tick that sees it, not from the moment the capture was requested.
                if (m_waitStart == 0)
                {
                    if (TraceLevelAtLeast(5))
                    {
                        VQ_Printf(LogName, "Will Wait %lld seconds before starting batch %u...\n",
                            static_cast<long long>(m_waitTimeBeforeEachBatchSeconds), m_numberOfCaptureBatches);
                    }
                    m_waitStart = now;
                }
                // Whole seconds are compared and the division truncates: with a wait of 3, an
                // elapsed 2.9 s counts as 2 and keeps waiting, while 3.0 s goes on.
                if ((now - m_waitStart) / 1000000000 < m_waitTimeBeforeEachBatchSeconds)
                {
                    return;
                }
            }
            if (TraceLevelAtLeast(5))
            {
                VQ_Printf(LogName, "Waited %lld seconds. Will start collecting performance numbers for %u frames at batch %u...\n",
                    static_cast<long long>(m_waitTimeBeforeEachBatchSeconds), m_frameCountPerCaptureBatch, m_numberOfCaptureBatches);
            }
            // There is no return here: the tick that ends the wait is also the first one counted
            // for the batch.
            m_isWaitingBeforeNextBatch = false;
        }

        ++m_frameCount;
        // The batch closes one tick after the configured count, so that many whole frames lie
        // between the first and the last tick. With a count of 2, ticks 1 and 2 return here and
        // tick 3 completes the batch.
        if (m_frameCount <= m_frameCountPerCaptureBatch)
        {
            return;
        }

        // Lowered before anything is reported, so the test for the last batch and the callback
        // both see the number still to do.
        --m_numberOfCaptureBatches;
        m_isWaitingBeforeNextBatch = true;
        m_frameCount = 0;
        m_waitStart = 0;
        if (m_dataLogType == DataLogType::LogStatistics)
        {
            // The summary has to be written before the reset, and while the logger still has its
            // stream; the last batch detaches that stream further down.
            RecordStatistics();
            m_statisticsManager.ResetAllStatistics();
        }
        // Without this the first periodic event of the next batch would be measured against one
        // from this batch and include the whole wait.
        RestartPeriodicEventStamps();
        // The file is finished before the owner hears of the last batch: the callback may read
        // it, start another capture or destroy the collector, so nothing of the collector is
        // touched after it.
        if (m_numberOfCaptureBatches == 0)
        {
            m_eventLogger.ResetStream(nullptr);
            if (m_outputFileOpen && TraceLevelAtLeast(3))
            {
                VQ_Printf(LogName, "Performance data output file <%s> is ready\n", m_outputFilePath.c_str());
            }
        }
        // A copy runs, so that a callback that destroys the collector keeps its own captures.
        const BatchCompleteCallback onBatchComplete = m_onBatchCompleteCallback;
        // The argument is passed by value, so the callback keeps a valid count even if it destroys
        // the collector.
        onBatchComplete(m_numberOfCaptureBatches);
    }

    // Does not look at the capture state itself; samples given while waiting are taken too, which
    // is why callers ask IsWaitingBeforeCapture first.
    void PerformanceCollector::RecordSample(VQStd::string_view metricName, s64 durationUs)
    {
        const VQStd::string name(metricName);
        Statistics::NamedRunningStatistic* statistic = m_statisticsManager.GetStatistic(name);
        if (statistic == nullptr)
        {
            return;
        }
        // In this mode the sample is written at once and never reaches the running statistic, so
        // there is nothing to summarize at the end of the batch.
        if (m_dataLogType == DataLogType::LogAllSamples)
        {
            Metrics::CompleteArgs args;
            args.m_name = statistic->GetName();
            args.m_cat = m_logCategory;
            args.m_dur = std::chrono::microseconds(durationUs);
            m_eventLogger.RecordCompleteEvent(args);
            return;
        }
        statistic->PushSample(static_cast<double>(durationUs));
    }

    void PerformanceCollector::RecordPeriodicEvent(VQStd::string_view metricName)
    {
        if (m_numberOfCaptureBatches == 0 || m_isWaitingBeforeNextBatch)
        {
            return;
        }
        // A name without an entry gets one holding zero. For an unknown metric only this stamp is
        // kept, since RecordSample drops the value.
        SteadyNanoseconds& stamp = m_periodicEventStamps[VQStd::string(metricName)];
        const SteadyNanoseconds previous = stamp;
        const SteadyNanoseconds now = SteadyNow();
        stamp = now;
        // Zero means no earlier occurrence in this batch, so the first event only sets the stamp.
        // Stamps of 5,000,000 and 21,600,000 ns then give a sample of 16,600 us.
        if (previous != 0)
        {
            RecordSample(metricName, (now - previous) / 1000);
        }
    }

    bool PerformanceCollector::AcceptsControlChange(const char* operation) const
    {
        if (m_numberOfCaptureBatches > 0)
        {
            VQ_Warning(LogName, false, "%s changes to control params are rejected while data is being captured.", operation);
            return false;
        }
        return true;
    }

    void PerformanceCollector::UpdateDataLogType(DataLogType type)
    {
        // The comparison comes first, so setting the present value again during a capture is
        // accepted silently; only a real change draws the warning. The next two setters work the
        // same way.
        if (type != m_dataLogType && AcceptsControlChange("UpdateDataLogType"))
        {
            m_dataLogType = type;
        }
    }

    void PerformanceCollector::UpdateFrameCountPerCaptureBatch(u32 count)
    {
        if (count != m_frameCountPerCaptureBatch && AcceptsControlChange("UpdateFrameCountPerCaptureBatch"))
        {
            m_frameCountPerCaptureBatch = count;
        }
    }

    void PerformanceCollector::UpdateWaitTimeBeforeEachBatch(s64 seconds)
    {
        if (seconds != m_waitTimeBeforeEachBatchSeconds && AcceptsControlChange("UpdateWaitTimeBeforeEachBatch"))
        {
            m_waitTimeBeforeEachBatchSeconds = seconds;
        }
    }

    // Unlike the other settings this one may change during a capture: going from 5 to 2 keeps the
    // file and the current batch and only alters how many batches remain, the running one
    // included.
    void PerformanceCollector::UpdateNumberOfCaptureBatches(u32 count)
    {
        if (count == m_numberOfCaptureBatches)
        {
            return;
        }
        if (m_numberOfCaptureBatches == 0)
        {
            // Reached only from idle, where the logger no longer holds a stream, so the path and
            // the memory buffer can be replaced.
            CreateOutputJsonFile();
            // A capture stopped in the middle of a batch left its frames, wait and samples behind;
            // the new capture waits and measures a batch of its own.
            m_isWaitingBeforeNextBatch = true;
            m_frameCount = 0;
            m_waitStart = 0;
            m_statisticsManager.ResetAllStatistics();
            RestartPeriodicEventStamps();
        }
        // Stopping writes no summary for the unfinished batch; its samples stay in the statistics
        // until the next start resets them.
        m_numberOfCaptureBatches = count;
        if (count == 0)
        {
            // A stopped capture is over: its file is finished now, for a reader to parse, rather than when the
            // collector goes or the next capture replaces it; nothing recorded after the stop lands in it.
            m_eventLogger.ResetStream(nullptr);
        }
        if (TraceLevelAtLeast(5))
        {
            VQ_Printf(LogName, "%s updated value to %u\n", "UpdateNumberOfCaptureBatches", count);
        }
    }

    void PerformanceCollector::CreateOutputJsonFile()
    {
        m_outputFilePath.clear();
        m_inMemoryOutput.clear();
        m_outputFileOpen = false;
        SettingsRegistryInterface* registry = Interface<SettingsRegistryInterface>::Get();
        if (registry == nullptr)
        {
            // Without a settings registry the events go to a member buffer. The path stays empty
            // and m_outputFileOpen false, so no finished file is announced. The buffer is declared
            // before the logger and therefore outlives the stream that writes to it.
            m_eventLogger.ResetStream(std::make_unique<IO::BasicByteContainerStream<VQStd::vector<char>>>(&m_inMemoryOutput));
            return;
        }
        VQStd::string folder;
        registry->Get(folder, ProjectUserPathKey);
        Date::Iso8601TimestampString timestamp;
        Date::GetFilenameCompatibleFormatNowWithMicroseconds(timestamp);
        char fileName[IO::MaxPathLength];
        // A name that does not fit is cut by snprintf, extension first, and stays terminated.
        std::snprintf(fileName, sizeof(fileName), "Performance_%s_%s.%s", m_logCategory.c_str(), timestamp.c_str(), m_fileExtension.c_str());
        m_outputFilePath = IO::Path(VQStd::string_view(folder), IO::PosixPathSeparator);
        m_outputFilePath /= fileName;
        auto file = std::make_unique<IO::SystemFileStream>(m_outputFilePath.c_str(), IO::OpenMode::Write | IO::OpenMode::Binary);
        // Read before the stream is moved into the logger below; afterwards `file` is null.
        m_outputFileOpen = file->IsOpen();
        // The capture still runs (its callbacks are due), but its events have nowhere to go.
        VQ_Error(LogName, m_outputFileOpen, "Cannot open the performance data output file <%s>", m_outputFilePath.c_str());
        m_eventLogger.ResetStream(std::move(file));
    }

    void PerformanceCollector::RecordStatistics()
    {
        VQStd::vector<Statistics::NamedRunningStatistic*> statistics;
        m_statisticsManager.GetAllStatistics(statistics);
        if (statistics.empty())
        {
            VQ_Warning(LogName, false, "There are no statistics to report.");
            return;
        }
        for (const Statistics::NamedRunningStatistic* statistic : statistics)
        {
            // The arguments only refer to this array, so it has to live until the event has been
            // recorded.
            const Metrics::EventField fields[] = {
                { AVG, statistic->GetAverage() },
                { MIN, statistic->GetMinimum() },
                { MAX, statistic->GetMaximum() },
                { SAMPLE_COUNT, statistic->GetNumSamples() },
                { UNITS, VQStd::string_view(statistic->GetUnits()) },
                { VARIANCE, statistic->GetVariance(Statistics::VarianceType::Sample) },
                { STDEV, statistic->GetStdev(Statistics::VarianceType::Sample) },
                { MOST_RECENT_SAMPLE, statistic->GetMostRecentSample() },
            };
            Metrics::CompleteArgs args;
            args.m_name = statistic->GetName();
            args.m_cat = m_logCategory;
            args.m_args = fields;
            // The event's duration is the average in whole microseconds; the untruncated value is
            // kept in the "avg" argument.
            args.m_dur = std::chrono::microseconds(AverageToDuration(statistic->GetAverage()));
            m_eventLogger.RecordCompleteEvent(args);
        }
    }

    void PerformanceCollector::RestartPeriodicEventStamps()
    {
        m_periodicEventStamps.clear();
        VQStd::vector<Statistics::NamedRunningStatistic*> statistics;
        m_statisticsManager.GetAllStatistics(statistics);
        for (const Statistics::NamedRunningStatistic* statistic : statistics)
        {
            // Each known metric starts at zero, the mark for an event not yet seen in the batch.
            m_periodicEventStamps.emplace(statistic->GetName(), 0);
        }
    }
} // namespace VQ::Debug
