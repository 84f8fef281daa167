#pragma once
// The document backend for JSON text. Text is read by RapidJSON's iterative
// reader (no recursion, whatever the depth) into a read handler that refuses
// nesting deeper than MaxReadDepth; malformed text is a failure naming the
// error and its offset, never a partly read success.

#include <VqCore/DOM/Backends/JSON/JsonSerializationUtils.h>
#include <VqCore/DOM/DomBackend.h>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace VQ::Dom
{
    namespace Json
    {
        //! A RapidJSON input stream over a sized buffer; it ends at the size.
        class NullDelimitedStringStream
        {
        public:
            using Ch = char;
            NullDelimitedStringStream(const char* buffer, std::size_t size)
                : m_begin(buffer)
                , m_current(buffer)
                , m_end(buffer + size)
            {
            }
            Ch Peek() const { return m_current < m_end ? *m_current : '\0'; }
            Ch Take() { return m_current < m_end ? *m_current++ : '\0'; }
            std::size_t Tell() const { return static_cast<std::size_t>(m_current - m_begin); }
            Ch* PutBegin() { return nullptr; }
            void Put(Ch) {}
            void Flush() {}
            std::size_t PutEnd(Ch*) { return 0; }

        private:
            const char* m_begin;
            const char* m_current;
            const char* m_end;
        };

        //! The outcome of a parse: the handler's failure first, then the reader's.
        Visitor::Result ParseOutcome(RapidJsonReadHandler& handler, const rapidjson::ParseResult& parseResult);
    } // namespace Json

    template<unsigned ParseFlags = rapidjson::kParseDefaultFlags, Json::OutputFormatting Formatting = Json::OutputFormatting::Compact>
    class JsonBackend final : public Backend
    {
    public:
        Visitor::Result ReadFromBuffer(const char* buffer, std::size_t size, Lifetime lifetime, Visitor& visitor) override
        {
            rapidjson::Reader reader;
            Json::RapidJsonReadHandler handler(&visitor, lifetime);
            constexpr unsigned flags = ParseFlags | rapidjson::kParseIterativeFlag;
            // Always bounded by the size: the byte behind the text may not belong to the buffer.
            Json::NullDelimitedStringStream stream(buffer, size);
            const rapidjson::ParseResult parseResult = reader.Parse<flags>(stream, handler);
            return Json::ParseOutcome(handler, parseResult);
        }

        Visitor::Result ReadFromBufferInPlace(char* buffer, std::optional<std::size_t>, Visitor& visitor) override
        {
            rapidjson::Reader reader;
            Json::RapidJsonReadHandler handler(&visitor, Lifetime::Persistent);
            rapidjson::InsituStringStream stream(buffer);
            const rapidjson::ParseResult parseResult =
                reader.Parse<ParseFlags | rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag>(stream, handler);
            return Json::ParseOutcome(handler, parseResult);
        }

        Visitor::Result WriteToBuffer(VQStd::string& buffer, WriteCallback callback) override
        {
            return Json::WriteToString(buffer, Formatting, std::move(callback));
        }
    };
} // namespace VQ::Dom
