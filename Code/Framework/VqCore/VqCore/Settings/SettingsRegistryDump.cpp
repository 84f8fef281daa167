// Registry dumps: a visitor writes the subtree as compact JSON into memory,
// which is parsed back so that it can be nested under a prefix and written
// compact or indented.

#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/RapidJSONStreamWriter.h>

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <deque>
#include <string>

namespace VQ::SettingsRegistryMergeUtils
{
    namespace
    {
        using Registry = SettingsRegistryInterface;

        // Turns the visit into writer calls. Two members carry the state: m_result, which stays
        // false after the first failed write and stops further output, and m_includeNameStack,
        // which tells whether the innermost open container wants names.
        class ExportVisitor : public Registry::Visitor
        {
        public:
            ExportVisitor(const DumperSettings& settings)
                : m_writer(m_buffer)
                , m_keyFilter(settings.m_keyFilter)
            {
            }

            Registry::VisitResponse Traverse(const Registry::VisitArgs& args, Registry::VisitAction action) override
            {
                // The filter is asked at the end of a container as well as at its start. It has to
                // answer the same for the same path both times, or a container is opened without
                // being closed, or the other way round.
                if (m_keyFilter && !m_keyFilter(args.m_jsonKeyPath))
                {
                    return Registry::VisitResponse::Skip;
                }
                const bool isObject = args.m_type.m_type == Registry::Type::Object;
                if (action == Registry::VisitAction::End)
                {
                    // After a failure no closing bracket is written, yet the stack is still popped
                    // below, so its depth follows the visit.
                    if (m_result)
                    {
                        m_result = isObject ? m_writer.EndObject() : m_writer.EndArray();
                    }
                    if (m_includeNameStack.empty())
                    {
                        VQ_Assert(false, "Attempting to close a json array or object that wasn't started.");
                    }
                    else
                    {
                        m_includeNameStack.pop_back();
                    }
                }
                else if (action == Registry::VisitAction::Begin)
                {
                    // The name has to precede the opening bracket. The stack is pushed only once
                    // the bracket is written, so it holds exactly the containers that were opened.
                    if (m_result && WriteName(args))
                    {
                        m_result = isObject ? m_writer.StartObject() : m_writer.StartArray();
                        if (m_result)
                        {
                            m_includeNameStack.push_back(isObject);
                        }
                    }
                }
                else if (args.m_type.m_type == Registry::Type::Null)
                {
                    // Null has no typed Visit overload in this class, so it is written here, while
                    // the other scalars arrive through the overloads below.
                    WriteMember(args, [this] { return m_writer.Null(); });
                }
                // Done ends the visit after a failed write, since anything added later would
                // follow broken JSON.
                return m_result ? Registry::VisitResponse::Continue : Registry::VisitResponse::Done;
            }

            void Visit(const Registry::VisitArgs& args, bool value) override
            {
                WriteMember(args, [this, value] { return m_writer.Bool(value); });
            }
            void Visit(const Registry::VisitArgs& args, s64 value) override
            {
                WriteMember(args, [this, value] { return m_writer.Int64(value); });
            }
            // Unsigned values have their own call: 18446744073709551615 would turn into -1 as an
            // s64 and lose digits as a double.
            void Visit(const Registry::VisitArgs& args, u64 value) override
            {
                WriteMember(args, [this, value] { return m_writer.Uint64(value); });
            }
            void Visit(const Registry::VisitArgs& args, double value) override
            {
                if (m_result && !std::isfinite(value))
                {
                    // JSON has no form for the number: the dump fails naming it, rather than writing a stand-in
                    // that would read back as another value.
                    char text[16] = {};
                    // to_chars adds no terminator. The array is zeroed and its last byte is kept
                    // out of the range, so the text always ends.
                    std::to_chars(text, text + sizeof(text) - 1, value);
                    m_unwritableNumber = text;
                }
                // RapidJSON's writer refuses infinities and NaN by default and returns false. That
                // sets m_result, and WriteMember then records the path that goes with
                // m_unwritableNumber.
                WriteMember(args, [this, value] { return m_writer.Double(value); });
            }
            void Visit(const Registry::VisitArgs& args, VQStd::string_view value) override
            {
                // The length is passed because the view need not be terminated; a zero character
                // inside the text is written too, instead of ending it.
                WriteMember(args, [this, value] { return m_writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()), true); });
            }

            bool IsBalanced() const { return m_includeNameStack.empty(); }
            //! A write failed: the visit stopped there, with the containers around it still open.
            bool Stopped() const { return !m_result; }
            const std::string& FailedPath() const { return m_failedPath; }
            const std::string& UnwritableNumber() const { return m_unwritableNumber; }
            const rapidjson::StringBuffer& Buffer() const { return m_buffer; }

        private:
            //! Writes the name when inside an object, then the value; the first failure stops all writing.
            template<class WriteValue>
            void WriteMember(const Registry::VisitArgs& args, WriteValue writeValue)
            {
                // The order of the tests matters: after an earlier failure neither name nor value
                // is written, and a failed name keeps the value from being written.
                if (m_result && WriteName(args))
                {
                    m_result = writeValue();
                }
                // Only the first failing path is kept. It is copied, as the view in args belongs
                // to the running visit.
                if (!m_result && m_failedPath.empty())
                {
                    m_failedPath.assign(args.m_jsonKeyPath.data(), args.m_jsonKeyPath.size());
                }
            }

            //! Members of an object need their name written first.
            bool WriteName(const Registry::VisitArgs& args)
            {
                // An empty stack means the value at the dumped key itself, which has no name in
                // the output; false on top means an array element. Callers enter only while
                // m_result is true, so the return value reflects this write alone.
                if (!m_includeNameStack.empty() && m_includeNameStack.back())
                {
                    m_result = m_writer.Key(args.m_fieldName.data(), static_cast<rapidjson::SizeType>(args.m_fieldName.size()), true);
                }
                return m_result;
            }

            // Must stay above m_writer: members are constructed in the order of declaration, and
            // the writer is built on the buffer.
            rapidjson::StringBuffer m_buffer;
            rapidjson::Writer<rapidjson::StringBuffer> m_writer;
            VQStd::function<bool(VQStd::string_view)> m_keyFilter;
            // One entry per open container, true for an object and false for an array. For
            // {"a":[1]} it goes from empty to true, then to true, false while 1 is written without
            // a name, and back to empty.
            std::deque<bool> m_includeNameStack;
            bool m_result = true;
            std::string m_failedPath;
            std::string m_unwritableNumber;
        };

        using PoolDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>>;
        constexpr std::size_t DocumentChunkSize = 65536;
    } // namespace

    // The JSON is completed and checked in memory before the stream is touched. A false result
    // from any step before the final writing therefore means that the stream received nothing, and
    // callers can go on using it for another key.
    bool DumpSettingsRegistryToStream(SettingsRegistryInterface& registry, VQStd::string_view key, IO::GenericStream& stream,
                                      const DumperSettings& dumperSettings)
    {
        ExportVisitor visitor(dumperSettings);
        if (!registry.Visit(visitor, key))
        {
            VQ_Warning("SettingsRegistryMergeUtils", false, "Unable to visit Settings Registry at key %.*s.", static_cast<int>(key.size()),
                key.data());
            return false;
        }
        // Tested ahead of IsBalanced, because a stopped visit usually leaves containers open and
        // would otherwise run into the assert below.
        if (visitor.Stopped())
        {
            // Reported as what it is: the containers around the value are open only because the visit stopped.
            if (!visitor.UnwritableNumber().empty())
            {
                VQ_Warning("SettingsRegistryMergeUtils", false,
                    "Unable to dump Settings Registry at key %.*s: the number %s at %s has no JSON form.", static_cast<int>(key.size()),
                    key.data(), visitor.UnwritableNumber().c_str(), visitor.FailedPath().c_str());
            }
            else
            {
                VQ_Warning("SettingsRegistryMergeUtils", false, "Unable to dump Settings Registry at key %.*s: writing %s failed.",
                    static_cast<int>(key.size()), key.data(), visitor.FailedPath().c_str());
            }
            return false;
        }
        if (!visitor.IsBalanced())
        {
            VQ_Assert(false, "m_includeNameStack is expected to be empty. This means that there was an object or array what wasn't closed.");
            return false;
        }

        // Both documents below draw from this one pool. The value moved into prefixed keeps
        // pointing into it, so the pool has to be shared and must be declared before them to
        // outlive them.
        rapidjson::MemoryPoolAllocator<> allocator(DocumentChunkSize);
        PoolDocument document(&allocator, DocumentChunkSize);
        const char* text = visitor.Buffer().GetString();
        // Full precision keeps the numbers exactly as the registry holds them.
        document.Parse<rapidjson::kParseFullPrecisionFlag>(text, visitor.Buffer().GetSize());
        // An empty buffer counts as a parse error in RapidJSON, which is how a dump without any
        // written value ends up here.
        if (document.HasParseError())
        {
            // Nothing was visited: the filter rejected the value at the key itself.
            return false;
        }

        PoolDocument prefixed(&allocator, DocumentChunkSize);
        PoolDocument* output = &document;
        if (!dumperSettings.m_outputPrefix.empty())
        {
            // An invalid pointer, such as one without a leading slash, is caught before use, since
            // Create must not be called on it.
            rapidjson::GenericPointer<PoolDocument::ValueType> prefix(dumperSettings.m_outputPrefix.data(), dumperSettings.m_outputPrefix.size());
            if (!prefix.IsValid())
            {
                VQ_Warning("SettingsRegistryMergeUtils", false, "Output prefix %.*s is not a valid JSON pointer.",
                    static_cast<int>(dumperSettings.m_outputPrefix.size()), dumperSettings.m_outputPrefix.data());
                return false;
            }
            // With the prefix "/A/B" the value {"x":1} becomes {"A":{"B":{"x":1}}}; Create makes
            // the missing parents. The cast moves the root value alone and leaves document null,
            // so output has to switch to prefixed.
            prefix.Create(prefixed, prefixed.GetAllocator()) = std::move(static_cast<PoolDocument::ValueType&>(document));
            output = &prefixed;
        }

        IO::RapidJSONStreamWriter streamWriter(&stream);
        if (dumperSettings.m_prettify)
        {
            rapidjson::PrettyWriter<IO::RapidJSONStreamWriter> writer(streamWriter);
            writer.SetIndent(' ', 4);
            output->Accept(writer);
        }
        else
        {
            rapidjson::Writer<IO::RapidJSONStreamWriter> writer(streamWriter);
            output->Accept(writer);
        }
        // The writer flushes at the end of the root value; what the stream refused is lost, so
        // the dump did not reach it.
        streamWriter.Flush();
        // True means that the whole text was accepted by the stream, not just that the registry
        // could be read.
        return !streamWriter.HasFailed();
    }
} // namespace VQ::SettingsRegistryMergeUtils
