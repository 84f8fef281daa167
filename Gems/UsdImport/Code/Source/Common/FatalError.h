#pragma once
// The post-processing's exception for failed checks. The import pipeline
// catches it as std::exception and takes what() as the file's error text.

#include <VqCore/std/string/string.h>

#include <exception>

namespace UsdImport
{
    class FatalError : public std::exception
    {
    public:
        explicit FatalError(const char* message)
            : m_message(message)
        {
        }

        const char* what() const noexcept override { return m_message.c_str(); }

    private:
        VQStd::string m_message;
    };

    //! Returns when the condition holds; otherwise throws a FatalError whose
    //! text is "Assert failed." directly followed by the message.
    void CheckOrThrow(bool condition, const char* message);
} // namespace UsdImport
