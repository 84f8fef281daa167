#pragma once
// The bridge between document call streams and RapidJSON: SAX events and
// in-memory RapidJSON values become visitor calls, and visitor calls build
// RapidJSON values or JSON text.

#include <VqCore/DOM/DomBackend.h>
#include <VqCore/DOM/DomVisitor.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/RapidJSONStreamWriter.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstddef>
#include <deque>
#include <vector>

namespace VQ::Dom::Json
{
    enum class OutputFormatting
    {
        Compact = 0,
        Pretty = 1,
    };

    //! Text nested deeper than this is refused, so that no later walk of the
    //! document can run out of stack.
    constexpr u64 MaxReadDepth = 512;

    //! Turns the events of RapidJSON's reader into visitor calls.
    class RapidJsonReadHandler
    {
    public:
        RapidJsonReadHandler(Visitor* visitor, Lifetime stringLifetime);

        bool Null();
        bool Bool(bool b);
        bool Int(int i);
        bool Uint(unsigned u);
        bool Int64(int64_t i);
        bool Uint64(uint64_t u);
        bool Double(double d);
        bool RawNumber(const char* str, rapidjson::SizeType length, bool copy);
        bool String(const char* str, rapidjson::SizeType length, bool copy);
        bool StartObject();
        bool Key(const char* str, rapidjson::SizeType length, bool copy);
        bool EndObject(rapidjson::SizeType memberCount);
        bool StartArray();
        bool EndArray(rapidjson::SizeType elementCount);

        //! Records a failure and says whether the parse may go on.
        bool CheckResult(Visitor::Result result);
        Visitor::Result TakeOutcome();

    private:
        Lifetime GetLifetime(bool copy) const;
        bool Open();

        Visitor::Result m_outcome;
        Visitor* m_visitor;
        Lifetime m_stringLifetime;
        u64 m_depth = 0;
    };

    //! Walks the value with explicit stacks, so deep documents use no thread stack.
    Visitor::Result VisitRapidJsonValue(const rapidjson::Value& value, Visitor& visitor, Lifetime lifetime);

    //! Builds a RapidJSON value; Persistent text and keys are referenced, not copied.
    class RapidJsonValueWriter : public Visitor
    {
    public:
        RapidJsonValueWriter(rapidjson::Value& outputValue, rapidjson::Document::AllocatorType& allocator);

        VisitorFlags GetVisitorFlags() const override;
        Result Null() override;
        Result Bool(bool value) override;
        Result Int64(int64_t value) override;
        Result Uint64(uint64_t value) override;
        Result Double(double value) override;
        Result String(VQStd::string_view value, Lifetime lifetime) override;
        Result StartObject() override;
        Result EndObject(u64 attributeCount) override;
        Result Key(VQ::Name key) override;
        Result RawKey(VQStd::string_view key, Lifetime lifetime) override;
        Result StartArray() override;
        Result EndArray(u64 elementCount) override;
        bool HasOpenContainer() const { return !m_entryStack.empty(); }

    private:
        struct ValueInfo
        {
            ValueInfo(rapidjson::Value& container, bool isObject);

            rapidjson::Value m_key;
            rapidjson::Value m_value;
            rapidjson::Value& m_container;
            u64 m_entryCount = 0;
            bool m_isObject = false;
        };

        rapidjson::Value& CurrentValue();
        //! Refuses a value where an object waits for a key, before anything changes.
        Result CheckValuePosition() const;
        Result FinishWrite();

        rapidjson::Value& m_result;
        rapidjson::Document::AllocatorType& m_allocator;
        std::deque<ValueInfo> m_entryStack;
    };

    Visitor::Result WriteToRapidJsonValue(rapidjson::Value& value, rapidjson::Document::AllocatorType& allocator, WriteCallback callback);
    VQ::Outcome<rapidjson::Document, VQStd::string> WriteToRapidJsonDocument(WriteCallback callback);

    //! Where a stream of writer calls stands: the open containers, whether an object's key waits
    //! for its value and whether the outermost value is complete. Each check refuses a call that
    //! would not make JSON, with the value writer's messages where it has them.
    class JsonWriteOrder
    {
    public:
        Visitor::Result CheckValue() const;
        Visitor::Result CheckKey() const;
        Visitor::Result CheckClose(bool isObject) const;
        //! A scalar was written, or a container was closed.
        void ValueWritten();
        void KeyWritten() { m_keyPending = true; }
        //! A container was opened: it takes the waiting key, if any.
        void Opened(bool isObject);
        void Closed();
        bool HasOpenContainer() const { return !m_openIsObject.empty(); }

    private:
        std::vector<bool> m_openIsObject;
        bool m_keyPending = false;
        bool m_complete = false;
    };

    //! Writes each call at once as JSON text through the RapidJSON writer W, over
    //! a 128 KiB cache in front of the caller's stream. The cache is flushed when
    //! the outermost value ends and when the writer is destroyed, so the writer
    //! must go before the stream is closed.
    template<class W>
    class StreamWriter : public Visitor
    {
    public:
        explicit StreamWriter(IO::GenericStream& stream)
            : m_stream(&stream, IO::RapidJSONStreamWriter::DefaultCacheSize)
            , m_writer(m_stream)
        {
            if constexpr (std::is_same_v<W, rapidjson::PrettyWriter<IO::RapidJSONStreamWriter>>)
            {
                m_writer.SetIndent(' ', 4);
            }
        }

        VisitorFlags GetVisitorFlags() const override
        {
            return VisitorFlags::SupportsRawKeys | VisitorFlags::SupportsObjects | VisitorFlags::SupportsArrays;
        }
        bool HasOpenContainer() const { return m_structure.HasOpenContainer(); }
        Result Null() override
        {
            return WriteValue([this] { return m_writer.Null(); });
        }
        Result Bool(bool value) override
        {
            return WriteValue([this, value] { return m_writer.Bool(value); });
        }
        Result Int64(int64_t value) override
        {
            return WriteValue([this, value] { return m_writer.Int64(value); });
        }
        Result Uint64(uint64_t value) override
        {
            return WriteValue([this, value] { return m_writer.Uint64(value); });
        }
        //! NaN and the infinities have no JSON form and fail.
        Result Double(double value) override
        {
            // Refused before the writer sees it: the writer puts out the separator and counts the value before it
            // finds it cannot write it, which would leave a stray separator in the text and the count one ahead.
            if (!std::isfinite(value))
            {
                Result position = m_structure.CheckValue();
                return position.IsSuccess() ? Check(false) : position;
            }
            return WriteValue([this, value] { return m_writer.Double(value); });
        }
        Result String(VQStd::string_view value, Lifetime) override
        {
            return WriteValue([this, value] { return m_writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size())); });
        }
        Result StartObject() override { return Open(true); }
        Result EndObject(u64) override { return Close(true); }
        Result Key(VQ::Name key) override { return RawKey(key.GetStringView(), Lifetime::Persistent); }
        Result RawKey(VQStd::string_view key, Lifetime) override
        {
            Result position = m_structure.CheckKey();
            if (!position.IsSuccess())
            {
                return position;
            }
            Result written = Check(m_writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size())));
            if (written.IsSuccess())
            {
                m_structure.KeyWritten();
            }
            return written;
        }
        Result StartArray() override { return Open(false); }
        Result EndArray(u64) override { return Close(false); }

    private:
        //! The writer never hears of bytes the stream refused: the call that flushed them fails, and every later one.
        Result Check(bool written) const
        {
            return written && !m_stream.HasFailed() ? VisitorSuccess() : VisitorFailure(VisitorErrorCode::InternalError, "Failed to write JSON");
        }

        // The RapidJSON writer checks the order of its calls only with assertions, which release
        // builds leave out: out of place, they would write text that is not JSON, and a close
        // without an open would unwind its stack past the start. They are refused here first.
        template<class F>
        Result WriteValue(F&& write)
        {
            Result position = m_structure.CheckValue();
            if (!position.IsSuccess())
            {
                return position;
            }
            Result written = Check(write());
            if (written.IsSuccess())
            {
                m_structure.ValueWritten();
            }
            return written;
        }
        Result Open(bool isObject)
        {
            Result position = m_structure.CheckValue();
            if (!position.IsSuccess())
            {
                return position;
            }
            Result written = Check(isObject ? m_writer.StartObject() : m_writer.StartArray());
            if (written.IsSuccess())
            {
                m_structure.Opened(isObject);
            }
            return written;
        }
        Result Close(bool isObject)
        {
            Result position = m_structure.CheckClose(isObject);
            if (!position.IsSuccess())
            {
                return position;
            }
            Result written = Check(isObject ? m_writer.EndObject() : m_writer.EndArray());
            if (written.IsSuccess())
            {
                m_structure.Closed();
            }
            return written;
        }

        IO::RapidJSONStreamWriter m_stream;
        W m_writer;
        JsonWriteOrder m_structure;
    };

    using CompactStreamWriterType = rapidjson::Writer<IO::RapidJSONStreamWriter>;
    using PrettyStreamWriterType = rapidjson::PrettyWriter<IO::RapidJSONStreamWriter>;

    //! Compact for OutputFormatting::Compact, indented by 4 spaces otherwise. The stream must outlive the writer.
    VQStd::unique_ptr<Visitor> CreateJsonStreamWriter(IO::GenericStream& stream, OutputFormatting format);

    //! Writes the call stream as JSON text, replacing the buffer's contents.
    Visitor::Result WriteToString(VQStd::string& buffer, OutputFormatting format, WriteCallback callback);
} // namespace VQ::Dom::Json
