/*
 * Turns the stack of instances being walked into readable text and attaches it to each reported
 * error or warning. Both report functions get that text from GetStackDescription, which has each
 * entry append its own line, and then raise their own counter. Reporting leaves the stack as it
 * is, so a message shows what has been pushed and not yet popped.
 */
#include <VqCore/Serialization/ErrorHandler.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/ClassData.h>

#include <cstdio>

namespace VQ::Serialize
{
    void DbgStackEntry::ToString(VQStd::string& text) const
    {
        // Each snprintf cuts its piece to this size, so an overlong name is shortened in the text.
        char buffer[512];
        text += "[";
        if (m_elementName)
        {
            std::snprintf(buffer, sizeof(buffer), " Element: '%s' of", m_elementName);
            text += buffer;
        }
        if (m_classData)
        {
            std::snprintf(buffer, sizeof(buffer), " Class: '%s' Version: %d", m_classData->m_name ? m_classData->m_name : "",
                static_cast<int>(m_classData->m_version));
            text += buffer;
        }
        std::snprintf(buffer, sizeof(buffer), " Address: %p Uuid: %s", m_dataPtr, m_uuid.ToFixedString().c_str());
        text += buffer;
        text += " ]\n";
    }

    void ErrorHandler::ReportError(const char* message)
    {
        VQ_Error("Serialize", false, "%s\n%s", message, GetStackDescription().c_str());
        ++m_nErrors;
    }

    void ErrorHandler::ReportWarning(const char* message)
    {
        VQ_Warning("Serialize", false, "%s\n%s", message, GetStackDescription().c_str());
        ++m_nWarnings;
    }

    void ErrorHandler::Reset()
    {
        m_stack.clear();
        // The warning count is not touched and carries on across resets.
        m_nErrors = 0;
    }

    VQStd::string ErrorHandler::GetStackDescription() const
    {
        VQStd::string text;
        if (m_stack.empty())
        {
            return text;
        }
        text += "\n=== Serialize stack ===\n";
        for (const DbgStackEntry& entry : m_stack)
        {
            entry.ToString(text);
        }
        text += "\n";
        return text;
    }
} // namespace VQ::Serialize
