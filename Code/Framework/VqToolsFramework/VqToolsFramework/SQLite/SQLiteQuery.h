/*
 * Carries typed values from a caller into a registered SQL statement through two parallel overload
 * sets, one that turns a value into log text and one that binds it. Bind leaves the bound
 * statement in the caller's finalizer, ready to be stepped and read. BindAndStep keeps the
 * finalizer local, so the statement is handed back before the call returns. The statement name
 * must have been added to the connection beforehand, or binding reports an error and yields false.
 */
#pragma once
// A named query: the statement a connection registered under a name, with the
// names of its placeholders in parameter order. Binding takes the statement
// from the connection, binds each value at its placeholder and logs the query
// with its parameter text.

#include <VqToolsFramework/SQLite/SQLiteConnection.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

#include <array>
#include <cstddef>
#include <utility>

namespace VqToolsFramework::SQLite
{
    namespace Internal
    {
        // A parameter type needs an overload both here and in BindParam. SqlQuery calls them
        // qualified with Internal::, and such names are looked up where the template is written,
        // so new overloads must stand above it. A null text is logged as an empty one, so the log
        // does not tell the two apart.
        inline VQStd::string ParamText(const char* value) { return value ? value : ""; }
        inline VQStd::string ParamText(long long value) { return VQStd::string::format("%lld", value); }
        inline VQStd::string ParamText(unsigned long long value) { return VQStd::string::format("%llu", value); }
        inline VQStd::string ParamText(unsigned int value) { return VQStd::string::format("%u", value); }
        inline VQStd::string ParamText(int value) { return VQStd::string::format("%d", value); }
        inline VQStd::string ParamText(const VQ::Uuid& value) { return value.ToString<VQStd::string>(); }

        inline bool BindParam(Statement* statement, int index, const char* value) { return Bind(statement, index, value); }
        // The cast selects the s64 overload exactly; where s64 is an alias of long, an uncast long
        // long would be ambiguous between the arithmetic overloads of Bind.
        inline bool BindParam(Statement* statement, int index, long long value) { return Bind(statement, index, static_cast<VQ::s64>(value)); }
        inline bool BindParam(Statement* statement, int index, unsigned long long value)
        {
            return Bind(statement, index, static_cast<VQ::u64>(value));
        }
        inline bool BindParam(Statement* statement, int index, unsigned int value) { return Bind(statement, index, value); }
        inline bool BindParam(Statement* statement, int index, int value) { return Bind(statement, index, value); }
        inline bool BindParam(Statement* statement, int index, const VQ::Uuid& value) { return Bind(statement, index, value); }
    } // namespace Internal

    template<class... Params>
    class SqlQuery
    {
    public:
        // Only the pointers are stored, so the texts must outlive the query, as string literals
        // do.
        template<class... Names>
        constexpr SqlQuery(const char* statementName, const char* sqlText, const char* logWindow, Names... placeholders)
            : m_statementName(statementName)
            , m_sqlText(sqlText)
            , m_logWindow(logWindow)
            , m_placeholders{ placeholders... }
        {
            // With fewer names than parameters the array would be filled up with null pointers,
            // which would only show at run time.
            static_assert(sizeof...(Names) == sizeof...(Params), "one placeholder name per parameter");
        }

        const char* GetStatementName() const { return m_statementName; }

        //! True only when the statement was found and every placeholder bound.
        bool Bind(Connection& connection, StatementAutoFinalizer& autoFinalizer, const Params&... values) const
        {
            VQ_Assert(!autoFinalizer.Get(), "Do not call Bind() on an autofinalizer that is already attached to a connection.");
            autoFinalizer = StatementAutoFinalizer(connection, m_statementName);
            Statement* statement = autoFinalizer.Get();
            if (!statement)
            {
                // Nothing has been bound or logged as a query at this point, and the finalizer
                // stays empty.
                VQ_Error(m_logWindow, false, "Could not find statement %s", m_statementName);
                return false;
            }

            bool allBound = true;
            std::size_t index = 0;
            // Stops binding at the first missing placeholder; the parameter text still names every value.
            ((allBound = allBound && BindInternal(statement, index++, values)), ...);

            // Runs after a failed binding too, so the log shows the values of a query that will
            // not be stepped.
            Internal::LogQuery(m_sqlText, ParamText(values...));
            return allBound;
        }

        //! Binds and steps once: the form of statements that change the database.
        bool BindAndStep(Connection& connection, const Params&... values) const
        {
            StatementAutoFinalizer autoFinalizer;
            if (!Bind(connection, autoFinalizer, values...))
            {
                return false;
            }
            // Both a row and a plain completion count as success; a returned row is not read,
            // since the statement is handed back on leaving this scope.
            if (autoFinalizer.Get()->Step() != Statement::SqlError)
            {
                Internal::LogResultId(connection.GetLastRowID());
                return true;
            }
            VQ_Warning(m_logWindow, false, "Failed to execute statement %s.\nQuery: %s\nParams: %s", m_statementName, m_sqlText,
                ParamText(values...).c_str());
            return false;
        }

        //! The placeholders with their values, as the query log shows them.
        VQStd::string ParamText(const Params&... values) const
        {
            // Placeholders :name and :id with the values a and 5 give ":name = `a`, :id = `5`".
            VQStd::string text;
            [[maybe_unused]] std::size_t index = 0;
            ((AppendParam(text, m_placeholders[index++], values)), ...);
            return text;
        }

        bool BindInternal(Statement* statement, std::size_t index, const auto& value) const
        {
            const char* placeholder = m_placeholders[index];
            const int sqlIndex = statement->GetNamedParamIdx(placeholder);
            // SQLite numbers parameters from 1, so 0 is free to mean that the SQL text has no such
            // placeholder, while index counts m_placeholders from 0.
            if (sqlIndex == 0)
            {
                VQ_Error(m_logWindow, false, "Could not find the index for placeholder %s in statement %s ", placeholder, m_statementName);
                return false;
            }
            Internal::BindParam(statement, sqlIndex, value);
            return true;
        }

    private:
        static void AppendParam(VQStd::string& text, const char* placeholder, const auto& value)
        {
            if (!text.empty())
            {
                text += ", ";
            }
            text += placeholder;
            text += " = `";
            text += Internal::ParamText(value);
            text += "`";
        }

        const char* m_statementName;
        const char* m_sqlText;
        const char* m_logWindow;
        std::array<const char*, sizeof...(Params)> m_placeholders;
    };
} // namespace VqToolsFramework::SQLite
