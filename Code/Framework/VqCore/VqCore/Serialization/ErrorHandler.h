#pragma once
// The serialization error handler (SerializeContext::ErrorHandler): reports an
// error or warning in window "Serialize" followed by the stack of instances
// being walked, and counts them. Entries are pushed and popped by the walks.

#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::Serialize
{
    class ClassData;
    class ClassElement;

    struct DbgStackEntry
    {
        //! Appends "[ Element: '...' of Class: '...' Version: n Address: ... Uuid: {...} ]\n".
        void ToString(VQStd::string& text) const;

        const void* m_dataPtr = nullptr;
        Uuid m_uuid;
        const ClassData* m_classData = nullptr;
        const char* m_elementName = nullptr;
        const ClassElement* m_classElement = nullptr;
    };

    class ErrorHandler
    {
    public:
        void ReportError(const char* message);
        void ReportWarning(const char* message);
        void Push(const DbgStackEntry& entry) { m_stack.push_back(entry); }
        void Pop()
        {
            if (!m_stack.empty())
            {
                m_stack.pop_back();
            }
        }
        //! Empties the stack and zeroes the error count.
        void Reset();
        //! "" for an empty stack, else "\n=== Serialize stack ===\n" and the entries, outermost first.
        VQStd::string GetStackDescription() const;

        unsigned int GetErrorCount() const { return m_nErrors; }
        unsigned int GetWarningCount() const { return m_nWarnings; }

    private:
        VQStd::vector<DbgStackEntry> m_stack;
        unsigned int m_nErrors = 0;
        unsigned int m_nWarnings = 0;
    };
} // namespace VQ::Serialize
