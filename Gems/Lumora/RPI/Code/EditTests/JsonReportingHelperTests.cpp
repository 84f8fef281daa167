/*
 * Drives JsonReportingHelper with hand-made result codes and with a real scan for unrecognized
 * JSON fields. The helper is either called directly or attached to serializer or deserializer
 * settings, whose issue callback then leads to it. A report has two effects that are checked
 * together: a line in the RecordingTrace, and flags plus an error message kept in the helper. Both
 * accumulate, so the table-driven tests create a new trace and helper for each case.
 */
#include <Lumora/RPI.Edit/Common/JsonReportingHelper.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    namespace JSR = VQ::JsonSerializationResult;
    using VQ::RPI::JsonReportingHelper;

    // Packs the three parts into the raw form of a result code: task in bits 0 to 7, processing in
    // bits 8 to 15, outcome from bit 16 up. Parts with the values 1, 2 and 3 give 0x030201. A part
    // above 255 would spill into its neighbour.
    JSR::ResultCode Code(JSR::Tasks task, JSR::Processing processing, JSR::Outcomes outcome)
    {
        return JSR::ResultCode(static_cast<uint32_t>(task) | (static_cast<uint32_t>(processing) << 8) | (static_cast<uint32_t>(outcome) << 16));
    }

    TEST(JsonReportingHelperTest, OutcomesAreClassified)
    {
        // Classification depends on processing and outcome together: Success is silent when
        // Completed but a warning when Halted. Catastrophic counts as an error only, so its
        // warning flag stays false.
        const struct
        {
            JSR::Processing m_processing;
            JSR::Outcomes m_outcome;
            bool m_warning;
            bool m_error;
        } cases[] = {
            { JSR::Processing::Completed, JSR::Outcomes::Success, false, false },
            { JSR::Processing::Completed, JSR::Outcomes::PartialDefaults, false, false },
            { JSR::Processing::Halted, JSR::Outcomes::Success, true, false },
            { JSR::Processing::Completed, JSR::Outcomes::TypeMismatch, true, false },
            { JSR::Processing::Altered, JSR::Outcomes::Invalid, true, false },
            { JSR::Processing::Halted, JSR::Outcomes::Catastrophic, false, true },
        };
        for (const auto& c : cases)
        {
            VqTest::RecordingTrace trace;
            JsonReportingHelper helper;
            const JSR::ResultCode code = Code(JSR::Tasks::ReadField, c.m_processing, c.m_outcome);
            // The helper only observes; the code it is given must come back bit for bit, since the
            // serializer goes on with the returned value.
            EXPECT_EQ(helper.Reporting("the message", code, "/a/b").GetRaw(), code.GetRaw());
            EXPECT_EQ(helper.WarningsReported(), c.m_warning) << static_cast<int>(c.m_outcome);
            EXPECT_EQ(helper.ErrorsReported(), c.m_error) << static_cast<int>(c.m_outcome);
            const std::string expected = std::string("JSON: '/a/b': the message - ") + code.ToString("").c_str();
            EXPECT_EQ(trace.Warnings(), c.m_warning ? std::vector<std::string>{ expected } : std::vector<std::string>{});
            EXPECT_EQ(trace.Errors(), c.m_error ? std::vector<std::string>{ expected } : std::vector<std::string>{});
            // The stored message is the bare text, without the path and result description that
            // the trace line carries, and a warning does not set it.
            EXPECT_EQ(helper.GetErrorMessage(), c.m_error ? "the message" : "");
        }
    }

    TEST(JsonReportingHelperTest, SkippedFieldsAndFirstErrorAreKept)
    {
        VqTest::RecordingTrace trace;
        JsonReportingHelper helper;
        VQ::JsonDeserializerSettings settings;
        helper.Attach(settings);
        // A Skipped outcome gets its own wording, which names the path and drops the message
        // passed in. It still counts as a warning.
        settings.m_issueCallback("skipped", Code(JSR::Tasks::ReadField, JSR::Processing::Halted, JSR::Outcomes::Skipped), "/x");
        settings.m_issueCallback("first", Code(JSR::Tasks::ReadField, JSR::Processing::Halted, JSR::Outcomes::Catastrophic), "/y");
        settings.m_issueCallback("second", Code(JSR::Tasks::ReadField, JSR::Processing::Halted, JSR::Outcomes::Catastrophic), "/z");
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "JSON: Skipped unrecognized field '/x'" }));
        // Both errors reach the trace, but only the first is kept as the error message, so
        // "second" must not replace "first".
        EXPECT_EQ(trace.Errors().size(), 2u);
        EXPECT_TRUE(helper.WarningsReported());
        EXPECT_EQ(helper.GetErrorMessage(), "first");

        // The write side has its own settings type and needs its own Attach overload. A separate
        // helper is used because the first one already holds an error.
        JsonReportingHelper writer;
        VQ::JsonSerializerSettings writeSettings;
        writer.Attach(writeSettings);
        writeSettings.m_issueCallback("bad", Code(JSR::Tasks::WriteValue, JSR::Processing::Halted, JSR::Outcomes::Catastrophic), "");
        EXPECT_TRUE(writer.ErrorsReported());
        EXPECT_EQ(writer.GetErrorMessage(), "bad");
    }

    TEST(JsonReportingHelperTest, UnrecognizedMembersAreReportedAsSkipped)
    {
        rapidjson::Document document;
        // "name" and "Name" differ only in case, so accepting one must not accept the other.
        document.Parse(R"({"name": 1, "Name": 2, "value": 3, "extra": 4})");
        ASSERT_TRUE(document.IsObject());

        const struct
        {
            std::vector<std::string_view> m_accepted;
            std::vector<std::string> m_warnings;
        } cases[] = {
            { { "name", "value" }, { "JSON: Skipped unrecognized field '/Name'", "JSON: Skipped unrecognized field '/extra'" } },
            { {},
                { "JSON: Skipped unrecognized field '/name'", "JSON: Skipped unrecognized field '/Name'",
                    "JSON: Skipped unrecognized field '/value'", "JSON: Skipped unrecognized field '/extra'" } },
            { { "name", "Name", "value", "extra" }, {} },
        };
        for (const auto& c : cases)
        {
            VqTest::RecordingTrace trace;
            JsonReportingHelper helper;
            VQ::JsonDeserializerSettings settings;
            helper.Attach(settings);
            // The context is built after Attach, so the settings it receives already carry the
            // helper's callback.
            VQ::JsonDeserializerContext context(settings);
            JSR::ResultCode result(JSR::Tasks::ReadField);
            // The accepted names go in as pointer and count. In the second case the count is 0,
            // and all four members are then reported, in document order.
            VQ::RPI::MaterialUtils::CheckForUnrecognizedJsonFields(
                c.m_accepted.data(), static_cast<uint32_t>(c.m_accepted.size()), document, context, result);
            EXPECT_EQ(trace.Warnings(), c.m_warnings);
            EXPECT_EQ(helper.WarningsReported(), !c.m_warnings.empty());
            // Either skip outcome is accepted here, since the test cares only that the result
            // shows a skip exactly when a field was reported.
            EXPECT_EQ(result.GetOutcome() == JSR::Outcomes::Skipped || result.GetOutcome() == JSR::Outcomes::PartialSkip,
                !c.m_warnings.empty());
            // Reports carry paths such as '/Name', but the scan must leave the context's path as
            // it found it, at the root.
            EXPECT_EQ(context.GetPath().Get(), "");
        }
    }
} // namespace
