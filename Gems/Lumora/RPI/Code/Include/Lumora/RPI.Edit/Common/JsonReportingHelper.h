#pragma once
// Collects what the JSON serializer reports during one read or one write:
// skipped fields and non-fatal problems become warnings in the "JSON" window,
// a catastrophic outcome becomes an error, and the flags tell the caller
// afterwards whether either happened. The installed callback refers to this
// object, which must outlive the settings' use.

#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSerializationResult.h>
#include <VqCore/std/string/string.h>

#include <string_view>

namespace VQ::RPI
{
    class JsonReportingHelper
    {
    public:
        void Attach(VQ::JsonSerializerSettings& settings);
        void Attach(VQ::JsonDeserializerSettings& settings);

        //! Prints the report as it deserves and hands the result back unchanged.
        VQ::JsonSerializationResult::ResultCode Reporting(
            std::string_view message, VQ::JsonSerializationResult::ResultCode result, std::string_view path);

        bool WarningsReported() const { return m_warningsReported; }
        bool ErrorsReported() const { return m_errorsReported; }
        VQStd::string GetErrorMessage() const { return m_firstErrorMessage; }

    private:
        bool m_warningsReported = false;
        bool m_errorsReported = false;
        VQStd::string m_firstErrorMessage;
    };
} // namespace VQ::RPI
