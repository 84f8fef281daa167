/*
 * Routes JSON serializer issues to the warning and error log and remembers whether any were seen.
 * Attach installs a callback for saving or loading, and both callbacks end in Reporting, which
 * sorts each issue by outcome. The result code is passed back unchanged, so reporting never alters
 * how the serializer proceeds.
 */
#include <Lumora/RPI.Edit/Common/JsonReportingHelper.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    using VQ::JsonSerializationResult::Outcomes;
    using VQ::JsonSerializationResult::Processing;
    using VQ::JsonSerializationResult::ResultCode;

    void JsonReportingHelper::Attach(VQ::JsonSerializerSettings& settings)
    {
        // The callback captures this, so the helper must stay alive and in place for as long as
        // the settings may invoke it.
        settings.m_issueCallback = [this](std::string_view message, ResultCode result, std::string_view path)
        {
            return Reporting(message, result, path);
        };
    }

    void JsonReportingHelper::Attach(VQ::JsonDeserializerSettings& settings)
    {
        settings.m_issueCallback = [this](std::string_view message, ResultCode result, std::string_view path)
        {
            return Reporting(message, result, path);
        };
    }

    ResultCode JsonReportingHelper::Reporting(std::string_view message, ResultCode result, std::string_view path)
    {
        const Outcomes outcome = result.GetOutcome();
        // Tested before the comparisons below, so a skipped field is always reported, even when
        // processing completed.
        if (outcome == Outcomes::Skipped)
        {
            m_warningsReported = true;
            VQ_Warning("JSON", false, "Skipped unrecognized field '%.*s'", static_cast<int>(path.size()), path.data());
            return result;
        }
        // These comparisons rely on the declared order of the Outcomes values; reordering them
        // would change what is silent, a warning or an error.
        if (result.GetProcessing() == Processing::Completed && outcome < Outcomes::Unavailable)
        {
            return result;
        }
        const VQStd::string resultText = result.ToString("");
        if (outcome < Outcomes::Catastrophic)
        {
            m_warningsReported = true;
            VQ_Warning("JSON", false, "'%.*s': %.*s - %s", static_cast<int>(path.size()), path.data(), static_cast<int>(message.size()),
                message.data(), resultText.c_str());
            return result;
        }
        m_errorsReported = true;
        VQ_Error("JSON", false, "'%.*s': %.*s - %s", static_cast<int>(path.size()), path.data(), static_cast<int>(message.size()),
            message.data(), resultText.c_str());
        // Later errors are logged too, but only the first non-empty message is kept, since
        // following errors are often consequences of it.
        if (m_firstErrorMessage.empty())
        {
            m_firstErrorMessage = message;
        }
        return result;
    }
} // namespace VQ::RPI
