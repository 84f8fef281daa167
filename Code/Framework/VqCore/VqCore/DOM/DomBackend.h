#pragma once
// A text format for documents: reads text into a visitor call stream and
// writes a call stream as text.

#include <VqCore/DOM/DomVisitor.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstddef>
#include <optional>

namespace VQ::Dom
{
    //! Receives a visitor and feeds it a document.
    using WriteCallback = VQStd::function<Visitor::Result(Visitor&)>;

    //! Runs the callback; an empty one is reported ("Bad function call!") and fails.
    Visitor::Result InvokeWriteCallback(const WriteCallback& callback, Visitor& visitor);

    class Backend
    {
    public:
        virtual ~Backend() = default;

        virtual Visitor::Result ReadFromBuffer(const char* buffer, std::size_t size, Lifetime lifetime, Visitor& visitor) = 0;
        //! May rewrite the buffer; strings read may view into it. Without a size the buffer ends at its NUL.
        virtual Visitor::Result ReadFromBufferInPlace(char* buffer, std::optional<std::size_t> size, Visitor& visitor);
        virtual Visitor::Result WriteToBuffer(VQStd::string& buffer, WriteCallback callback) = 0;
    };
} // namespace VQ::Dom
